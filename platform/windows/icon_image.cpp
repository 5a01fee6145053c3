/*
 * Turns the program's straight RGBA icon pixels into a Win32 icon in two steps. icon_image checks
 * the pixels and rearranges them into the colour and mask layouts the system takes, with no system
 * calls; make_icon then builds both bitmaps from that result and the icon from them.
 */
#include "icon_image.hpp"

#include <cstring>
#include <limits>

namespace ostrel::platform {
namespace {

// Larger icons than this are beyond what any caption or taskbar shows.
constexpr std::uint32_t kLargestSide = 1024;

}  // namespace

std::optional<IconImage> icon_image(const IconPixels& icon) {
  // Sides are checked before the size product, so the product stays small; a 2 × 2 icon needs
  // exactly 16 bytes.
  if (icon.width == 0 || icon.height == 0 || icon.width > kLargestSide ||
      icon.height > kLargestSide || icon.rgba.size() != std::size_t{icon.width} * icon.height * 4) {
    return std::nullopt;
  }
  IconImage image;
  image.width = static_cast<int>(icon.width);
  image.height = static_cast<int>(icon.height);
  const std::size_t row_bytes = std::size_t{icon.width} * 4;
  // Width rounded up to 16 bits, in bytes: 20 pixels gives (20 + 15) / 16 * 2 = 4 bytes.
  const std::size_t mask_row_bytes = (std::size_t{icon.width} + 15) / 16 * 2;
  image.colour.resize(icon.rgba.size());
  image.mask.assign(mask_row_bytes * icon.height, 0);
  for (std::uint32_t y = 0; y < icon.height; ++y) {
    const std::uint8_t* source = icon.rgba.data() + y * row_bytes;
    // Source row 0 lands in the last colour row, since the DIB stores rows bottom first.
    std::uint8_t* target = image.colour.data() + (icon.height - 1 - y) * row_bytes;
    std::uint8_t* mask_row = image.mask.data() + y * mask_row_bytes;
    for (std::uint32_t x = 0; x < icon.width; ++x) {
      const std::uint8_t* pixel = source + x * 4;
      std::uint8_t* out = target + x * 4;
      // Red and blue swap places; green and alpha keep theirs.
      out[0] = pixel[2];
      out[1] = pixel[1];
      out[2] = pixel[0];
      out[3] = pixel[3];
      // Most significant bit first: pixel 9 sets 0x40 in the row's second byte.
      if (pixel[3] < 128) mask_row[x / 8] |= static_cast<std::uint8_t>(0x80U >> (x % 8));
    }
  }
  return image;
}

IconHandle make_icon(const IconImage& image) {
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = image.width;
  info.bmiHeader.biHeight = image.height;  // positive: rows bottom first
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  BitmapHandle colour(CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0));
  // On either failure the bitmaps made so far are released by their handles and the icon is null.
  if (!colour || bits == nullptr) return nullptr;
  std::memcpy(bits, image.colour.data(), image.colour.size());
  BitmapHandle mask(CreateBitmap(image.width, image.height, 1, 1, image.mask.data()));
  if (!mask) return nullptr;
  ICONINFO icon{};
  icon.fIcon = TRUE;
  icon.hbmMask = mask.get();
  icon.hbmColor = colour.get();
  // The icon holds copies of both bitmaps, which are released here.
  return IconHandle(CreateIconIndirect(&icon));
}

}  // namespace ostrel::platform
