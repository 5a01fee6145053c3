#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace ostrel::config {

// A PNG decoded to 8-bit straight-alpha RGBA, top row first.
struct RgbaImage {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> pixels;
  std::string error;  // empty on success
};

RgbaImage decode_png_rgba(std::span<const std::uint8_t> png);

}  // namespace ostrel::config
