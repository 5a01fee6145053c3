#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace ostrel::config {

// One image of an icon file, as its directory entry states it. A stored side
// of 0 means 256 and is reported as 256 here.
struct IcoImage {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint8_t colour_count = 0;
  std::uint8_t reserved = 0;
  std::uint16_t planes = 0;
  std::uint16_t bits_per_pixel = 0;
  std::span<const std::uint8_t> data;  // the image's bytes inside the file

  bool is_png() const noexcept;
};

// Reads an icon file's directory. Fails (with a description) on a header that
// is not an icon file's or an entry whose bytes lie outside the file.
struct IcoDirectory {
  std::vector<IcoImage> images;
  std::string error;  // empty on success
};
IcoDirectory read_ico_directory(std::span<const std::uint8_t> file);

// The first image of the given side, if the file has one.
std::optional<IcoImage> find_ico_image(const IcoDirectory& directory, std::uint32_t side);

}  // namespace ostrel::config
