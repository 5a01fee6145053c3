/*
 * Builds window icons only after checking that the pixel buffer holds four bytes per pixel, and
 * hands the pixels out as one read-only span whether the icon borrows or owns them.
 */
#include "window_icon.hpp"

#include <stdexcept>
#include <utility>

namespace ostrel::config {
namespace {

// Widening to std::size_t before multiplying keeps width * height * 4 from being computed in 32
// bits; a 32 x 32 icon needs exactly 4,096 bytes.
void require_size(std::size_t bytes, std::uint32_t width, std::uint32_t height) {
  if (bytes != std::size_t{width} * height * 4) {
    throw std::invalid_argument("window icon pixels do not match its size");
  }
}

}  // namespace

WindowIcon WindowIcon::borrowing(std::span<const std::uint8_t> pixels, std::uint32_t width,
                                 std::uint32_t height) {
  require_size(pixels.size(), width, height);
  return WindowIcon(pixels, width, height);
}

WindowIcon WindowIcon::owning(std::vector<std::uint8_t> pixels, std::uint32_t width,
                              std::uint32_t height) {
  require_size(pixels.size(), width, height);
  return WindowIcon(std::move(pixels), width, height);
}

std::span<const std::uint8_t> WindowIcon::rgba() const noexcept {
  // Alternative 0 is a borrowed span; otherwise the span views the owned vector, valid only while
  // this icon lives.
  if (const auto* view = std::get_if<0>(&pixels_)) return *view;
  return std::get<1>(pixels_);
}

WindowIcon default_window_icon() {
  // The built-in pixels pass the same size check: 32 * 32 * 4 = 4,096 bytes.
  return WindowIcon::borrowing(default_window_icon_pixels(), kDefaultIconSide, kDefaultIconSide);
}

}  // namespace ostrel::config
