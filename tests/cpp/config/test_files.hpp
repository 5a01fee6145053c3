// Reading the committed icon files and the compiled resources in tests.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

namespace ostrel::config::testing_support {

std::vector<std::uint8_t> read_file(const std::filesystem::path& path);
std::filesystem::path source_path(const std::string& relative);

// A PNG taken apart with libpng's progressive reader, independently of the
// decoder the build uses.
struct DecodedPng {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  int bit_depth = 0;
  int colour_type = 0;
  int interlace = 0;
  std::vector<std::uint8_t> rgba;   // expanded to 8-bit RGBA
  std::vector<std::string> chunks;  // chunk types in file order
};
DecodedPng decode_png(std::span<const std::uint8_t> png);

std::uint16_t le16(std::span<const std::uint8_t> b, std::size_t at);
std::uint32_t le32(std::span<const std::uint8_t> b, std::size_t at);

}  // namespace ostrel::config::testing_support
