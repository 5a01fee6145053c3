#pragma once

#include <cstdint>
#include <span>
#include <variant>
#include <vector>

namespace ostrel::config {

// A window icon: rows of straight-alpha RGBA pixels, top row first. The
// pixels are either borrowed from data that outlives the icon (constant data
// of the program) or owned by the icon and freed with it; borrowed() tells
// which, and releasing a borrowed icon never touches its pixels.
class WindowIcon {
 public:
  // Throws std::invalid_argument unless pixels holds width * height * 4 bytes.
  static WindowIcon borrowing(std::span<const std::uint8_t> pixels, std::uint32_t width,
                              std::uint32_t height);
  static WindowIcon owning(std::vector<std::uint8_t> pixels, std::uint32_t width,
                           std::uint32_t height);

  std::uint32_t width() const noexcept { return width_; }
  std::uint32_t height() const noexcept { return height_; }
  std::span<const std::uint8_t> rgba() const noexcept;
  bool borrowed() const noexcept { return pixels_.index() == 0; }

 private:
  WindowIcon(std::variant<std::span<const std::uint8_t>, std::vector<std::uint8_t>> pixels,
             std::uint32_t width, std::uint32_t height)
      : width_(width), height_(height), pixels_(std::move(pixels)) {}

  std::uint32_t width_;
  std::uint32_t height_;
  std::variant<std::span<const std::uint8_t>, std::vector<std::uint8_t>> pixels_;
};

// The default window icon's pixels: the 32 x 32 image of icons/icon.ico,
// decoded when the program is built. Constant data; 4,096 bytes.
inline constexpr std::uint32_t kDefaultIconSide = 32;
std::span<const std::uint8_t> default_window_icon_pixels() noexcept;

// The default window icon, borrowing those pixels.
WindowIcon default_window_icon();

}  // namespace ostrel::config
