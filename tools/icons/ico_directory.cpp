/*
 * Parses the little-endian header and 16-byte entries of an icon file's directory into IcoImage
 * records whose data spans point into the caller's buffer, so that buffer must outlive the result.
 * read_ico_directory checks the header, then every entry's byte range, and returns either all
 * images or an error with none. find_ico_image then picks the first square image of a requested
 * side.
 */
#include "ico_directory.hpp"

#include <algorithm>
#include <array>

namespace ostrel::config {
namespace {

std::uint16_t u16(std::span<const std::uint8_t> b, std::size_t at) {
  return static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8));
}

std::uint32_t u32(std::span<const std::uint8_t> b, std::size_t at) {
  return static_cast<std::uint32_t>(b[at]) | (static_cast<std::uint32_t>(b[at + 1]) << 8) |
         (static_cast<std::uint32_t>(b[at + 2]) << 16) |
         (static_cast<std::uint32_t>(b[at + 3]) << 24);
}

constexpr std::size_t kHeaderSize = 6;
constexpr std::size_t kEntrySize = 16;
constexpr std::array<std::uint8_t, 8> kPngSignature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

}  // namespace

bool IcoImage::is_png() const noexcept {
  return data.size() >= kPngSignature.size() &&
         std::equal(kPngSignature.begin(), kPngSignature.end(), data.begin());
}

IcoDirectory read_ico_directory(std::span<const std::uint8_t> file) {
  IcoDirectory out;
  // The words at bytes 0 and 2 must hold 0 and 1; any other value is rejected before the count is
  // read.
  if (file.size() < kHeaderSize || u16(file, 0) != 0 || u16(file, 2) != 1) {
    out.error = "not an icon file";
    return out;
  }
  const std::size_t count = u16(file, 4);
  if (file.size() < kHeaderSize + count * kEntrySize) {
    out.error = "icon directory is cut short";
    return out;
  }
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t at = kHeaderSize + i * kEntrySize;
    const std::uint64_t size = u32(file, at + 8);
    const std::uint64_t offset = u32(file, at + 12);
    // Summed in 64 bits so two large 32-bit fields cannot wrap; offset 0xFFFFFFF0 plus size 0x20
    // stays above any file size instead of becoming 0x10.
    if (offset + size > file.size()) {
      out.error = "icon image " + std::to_string(i) + " lies outside the file";
      // Drops entries already read, so a failure never returns a partial list.
      out.images.clear();
      return out;
    }
    IcoImage image;
    image.width = file[at] == 0 ? 256u : file[at];
    image.height = file[at + 1] == 0 ? 256u : file[at + 1];
    image.colour_count = file[at + 2];
    image.reserved = file[at + 3];
    image.planes = u16(file, at + 4);
    image.bits_per_pixel = u16(file, at + 6);
    image.data = file.subspan(static_cast<std::size_t>(offset), static_cast<std::size_t>(size));
    out.images.push_back(image);
  }
  return out;
}

std::optional<IcoImage> find_ico_image(const IcoDirectory& directory, std::uint32_t side) {
  for (const auto& image : directory.images) {
    if (image.width == side && image.height == side) return image;
  }
  return std::nullopt;
}

}  // namespace ostrel::config
