// The window icon from the program's straight RGBA pixels.
#pragma once

#include <windows.h>

#include <cstdint>
#include <optional>
#include <vector>

#include "handles.hpp"
#include "ostrel/platform/shell.hpp"

namespace ostrel::platform {

// The icon's pixels as the system takes them: a 32-bit colour DIB in BGRA
// order with straight alpha, rows bottom first as a DIB with a positive
// height stores them, and a 1-bit mask, rows top first, each row padded to
// 16 bits, a set bit where a pixel is transparent (alpha below one half).
struct IconImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> colour;
  std::vector<std::uint8_t> mask;
};

// Nothing when `icon` is empty or its pixels are not width × height × 4 bytes.
[[nodiscard]] std::optional<IconImage> icon_image(const IconPixels& icon);

// The system icon of `image`, or null when the system refuses it.
[[nodiscard]] IconHandle make_icon(const IconImage& image);

}  // namespace ostrel::platform
