/*
 * Helpers the config tests share: reading whole files, locating them under the source directory,
 * little-endian reads, and decoding PNG data with libpng. decode_png first walks the chunk list
 * itself, then lets libpng decode from memory through a cursor callback, turning any pixel format
 * into 8-bit RGBA. libpng reports errors by longjmp, so decoding runs inside decode_into, whose
 * setjmp returns false; decode_png turns that into a std::runtime_error. ReadStructs's destructor
 * frees the read structures on every path.
 */
#include "test_files.hpp"

#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace ostrel::config::testing_support {
namespace {

struct ReadStructs {
  png_structp png = nullptr;
  png_infop info = nullptr;
  // The info struct is passed to the destroy call only when it was created.
  ~ReadStructs() { png_destroy_read_struct(&png, info != nullptr ? &info : nullptr, nullptr); }
};

struct Cursor {
  std::span<const std::uint8_t> data;
  std::size_t at = 0;
};

void read_from_memory(png_structp png, png_bytep out, png_size_t length) {
  auto* cursor = static_cast<Cursor*>(png_get_io_ptr(png));
  // Reading past the data calls png_error, which jumps back to the setjmp in decode_into instead
  // of returning.
  if (cursor->at + length > cursor->data.size()) png_error(png, "read past the end");
  std::copy_n(cursor->data.data() + cursor->at, length, out);
  cursor->at += length;
}

// PNG chunk lengths are big-endian, so the bytes 00 00 00 0D give 13.
std::uint32_t be32(std::span<const std::uint8_t> b, std::size_t at) {
  return (std::uint32_t{b[at]} << 24) | (std::uint32_t{b[at + 1]} << 16) |
         (std::uint32_t{b[at + 2]} << 8) | b[at + 3];
}

// Everything that must outlive a longjmp is made before setjmp; nothing with a
// destructor is created between the two.
bool decode_into(DecodedPng& out, ReadStructs& s, Cursor& cursor, std::vector<png_bytep>& rows) {
  // setjmp returns nonzero when libpng jumps back after an error, so a failure anywhere below
  // lands here.
  if (setjmp(png_jmpbuf(s.png))) return false;
  png_set_read_fn(s.png, &cursor, read_from_memory);
  png_read_info(s.png, s.info);
  // These record the file's own format, read before any of the transforms below are set.
  out.width = png_get_image_width(s.png, s.info);
  out.height = png_get_image_height(s.png, s.info);
  out.bit_depth = png_get_bit_depth(s.png, s.info);
  out.colour_type = png_get_color_type(s.png, s.info);
  out.interlace = png_get_interlace_type(s.png, s.info);
  // Palettes, grey below 8 bits and transparency chunks become full channels and alpha; 16-bit
  // samples drop to 8 bits; grey becomes RGB; and an opaque alpha is added where none exists.
  // Every pixel therefore ends up as 4 bytes.
  png_set_expand(s.png);
  png_set_strip_16(s.png);
  png_set_gray_to_rgb(s.png);
  png_set_add_alpha(s.png, 0xFF, PNG_FILLER_AFTER);
  // Applies the transforms to the info struct before any rows are read.
  png_read_update_info(s.png, s.info);
  out.rgba.resize(std::size_t{out.width} * out.height * 4);
  rows.resize(out.height);
  for (std::uint32_t y = 0; y < out.height; ++y)
    rows[y] = out.rgba.data() + std::size_t{y} * out.width * 4;
  png_read_image(s.png, rows.data());
  png_read_end(s.png, nullptr);
  return true;
}

}  // namespace

std::vector<std::uint8_t> read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot open " + path.string());
  // Reads the whole stream as bytes; binary mode leaves line endings unchanged.
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::filesystem::path source_path(const std::string& relative) {
  // relative is joined to OSTREL_SOURCE_DIR, a macro that the build must define.
  return std::filesystem::path(OSTREL_SOURCE_DIR) / relative;
}

DecodedPng decode_png(std::span<const std::uint8_t> png) {
  DecodedPng out;
  // The walk skips the 8-byte signature. Each chunk is length, type, data and a 4-byte CRC, so the
  // next chunk starts 12 + length bytes on. The walk stops once fewer than 8 bytes remain.
  for (std::size_t at = 8; at + 8 <= png.size();) {
    const std::uint32_t length = be32(png, at);
    out.chunks.emplace_back(reinterpret_cast<const char*>(png.data() + at + 4), 4);
    at += 12 + std::size_t{length};
  }
  ReadStructs s;
  s.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (s.png == nullptr) throw std::runtime_error("png_create_read_struct failed");
  s.info = png_create_info_struct(s.png);
  if (s.info == nullptr) throw std::runtime_error("png_create_info_struct failed");
  Cursor cursor{png};
  // rows is created here, before setjmp runs, following the rule stated above decode_into.
  std::vector<png_bytep> rows;
  if (!decode_into(out, s, cursor, rows)) throw std::runtime_error("not a readable PNG");
  return out;
}

std::uint16_t le16(std::span<const std::uint8_t> b, std::size_t at) {
  // b[at] is the low byte, so the bytes 0x34, 0x12 give 0x1234.
  return static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8));
}

std::uint32_t le32(std::span<const std::uint8_t> b, std::size_t at) {
  return std::uint32_t{b[at]} | (std::uint32_t{b[at + 1]} << 8) | (std::uint32_t{b[at + 2]} << 16) |
         (std::uint32_t{b[at + 3]} << 24);
}

}  // namespace ostrel::config::testing_support
