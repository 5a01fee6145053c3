/*
 * Decodes PNG bytes from memory to RGBA with libpng's simplified API: begin_read parses the
 * header, the format is then set so PNG_IMAGE_SIZE can size the buffer, and finish_read fills it.
 */
#include "png_rgba.hpp"

#include <png.h>

#include <memory>

namespace ostrel::config {
namespace {

struct ImageFree {
  void operator()(png_image* image) const noexcept { png_image_free(image); }
};

}  // namespace

RgbaImage decode_png_rgba(std::span<const std::uint8_t> png) {
  RgbaImage out;
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  // png_image_free releases what begin_read allocated, on every path.
  const std::unique_ptr<png_image, ImageFree> guard(&image);
  if (png_image_begin_read_from_memory(&image, png.data(), png.size()) == 0) {
    out.error = image.message;
    return out;
  }
  image.format = PNG_FORMAT_RGBA;
  out.pixels.resize(PNG_IMAGE_SIZE(image));
  // A stride of 0 packs rows at width times four bytes; on failure the buffer is emptied.
  if (png_image_finish_read(&image, nullptr, out.pixels.data(), 0, nullptr) == 0) {
    out.error = image.message;
    out.pixels.clear();
    return out;
  }
  out.width = image.width;
  out.height = image.height;
  return out;
}

}  // namespace ostrel::config
