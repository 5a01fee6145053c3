// The committed icon files: the sizes, order and formats that the executable's
// icon group, the window icon and the page rely on.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <cctype>
#include <map>

#include "ico_directory.hpp"
#include "test_files.hpp"
#include "window_icon.hpp"

namespace ostrel::config {
namespace {

using namespace testing_support;
using testing::ElementsAre;

// Collects each directory entry's width in entry order, so one assertion can check both the sizes
// and their order; heights are checked separately.
std::vector<std::uint32_t> sides(const IcoDirectory& directory) {
  std::vector<std::uint32_t> out;
  for (const auto& image : directory.images) out.push_back(image.width);
  return out;
}

// Reads the alpha byte of the four corner pixels from decode_png's RGBA buffer, which has four
// bytes per pixel with alpha last.
bool corners_transparent(const DecodedPng& png) {
  const auto alpha = [&](std::uint32_t x, std::uint32_t y) {
    // For a 32×32 image the corner (31, 31) gives (31 × 32 + 31) × 4 + 3 = 4095, the last byte of
    // the buffer.
    return png.rgba[(std::size_t{y} * png.width + x) * 4 + 3];
  };
  const std::uint32_t w = png.width - 1;
  const std::uint32_t h = png.height - 1;
  return alpha(0, 0) == 0 && alpha(w, 0) == 0 && alpha(0, h) == 0 && alpha(w, h) == 0;
}

TEST(ExecutableIcon, SixPngImagesInGroupOrder) {
  const auto file = read_file(source_path("icons/icon.ico"));
  const auto directory = read_ico_directory(file);
  ASSERT_TRUE(directory.error.empty()) << directory.error;
  // The 32-pixel image comes first, and the executable's icon group in resources_test expects this
  // same order.
  EXPECT_THAT(sides(directory), ElementsAre(32, 16, 24, 48, 64, 256));
  for (const auto& image : directory.images) {
    SCOPED_TRACE(image.width);
    EXPECT_EQ(image.height, image.width);
    EXPECT_EQ(image.colour_count, 0);
    EXPECT_EQ(image.reserved, 0);
    EXPECT_EQ(image.planes, 1);
    EXPECT_EQ(image.bits_per_pixel, 32);
    ASSERT_TRUE(image.is_png());
    // decode_png reports the PNG's own bit depth and colour type as stored in the file, before it
    // expands the pixels to RGBA.
    const auto png = decode_png(image.data);
    EXPECT_EQ(png.width, image.width);
    EXPECT_EQ(png.height, image.width);
    EXPECT_EQ(png.bit_depth, 8);
    EXPECT_EQ(png.colour_type, PNG_COLOR_TYPE_RGB_ALPHA);
    EXPECT_EQ(png.interlace, PNG_INTERLACE_NONE);
    // Only the header, image data and end.
    for (const auto& chunk : png.chunks) {
      EXPECT_THAT(chunk, testing::AnyOf("IHDR", "IDAT", "IEND"));
    }
    EXPECT_EQ(png.chunks.front(), "IHDR");
    EXPECT_EQ(png.chunks.back(), "IEND");
    EXPECT_TRUE(corners_transparent(png));
  }
}

TEST(ExecutableIcon, ItsThirtyTwoPixelImageIsTheDefaultWindowIcon) {
  const auto file = read_file(source_path("icons/icon.ico"));
  const auto image = find_ico_image(read_ico_directory(file), 32);
  ASSERT_TRUE(image.has_value());
  const auto png = decode_png(image->data);
  // The 32 × 32 pixels at 4 bytes each come to 4096 bytes once decoded to RGBA.
  ASSERT_EQ(png.rgba.size(), 4096u);
  const auto pixels = default_window_icon_pixels();
  ASSERT_EQ(pixels.size(), 4096u);
  // The comparison is byte for byte, so the window icon built into the program must match the
  // file's image in every pixel, alpha included.
  EXPECT_TRUE(std::ranges::equal(png.rgba, pixels));
}

// One row of the parameter table gives a file below the source directory, the width and height it
// must have, and the PNG colour type it is stored as.
struct PngFile {
  std::string_view path;
  std::uint32_t side;
  int colour_type;
};

class PackagingPng : public testing::TestWithParam<PngFile> {};

TEST_P(PackagingPng, HasItsSizeAndForm) {
  const auto png = decode_png(read_file(source_path(std::string(GetParam().path))));
  EXPECT_EQ(png.width, GetParam().side);
  EXPECT_EQ(png.height, GetParam().side);
  EXPECT_EQ(png.bit_depth, 8);
  EXPECT_EQ(png.colour_type, GetParam().colour_type);
  EXPECT_TRUE(corners_transparent(png));
}

INSTANTIATE_TEST_SUITE_P(
    Files, PackagingPng,
    testing::Values(PngFile{"icons/32x32.png", 32, PNG_COLOR_TYPE_RGB_ALPHA},
                    PngFile{"icons/128x128.png", 128, PNG_COLOR_TYPE_RGB_ALPHA},
                    PngFile{"icons/128x128@2x.png", 256, PNG_COLOR_TYPE_RGB_ALPHA},
                    // The page's emblem and its small grey icon.
                    PngFile{"assets/images/icon.png", 512, PNG_COLOR_TYPE_RGB_ALPHA},
                    PngFile{"assets/images/favicon.png", 48, PNG_COLOR_TYPE_GRAY_ALPHA}),
    [](const auto& info) {
      std::string name(info.param.path);
      std::replace_if(
          name.begin(), name.end(), [](char c) { return !std::isalnum(c); }, '_');
      return name;
    });

TEST(PageIcon, ThreeBitmapsThenOnePng) {
  const auto file = read_file(source_path("assets/images/favicon.ico"));
  const auto directory = read_ico_directory(file);
  ASSERT_TRUE(directory.error.empty()) << directory.error;
  EXPECT_THAT(sides(directory), ElementsAre(16, 32, 48, 256));
  for (const auto& image : directory.images) {
    SCOPED_TRACE(image.width);
    EXPECT_EQ(image.bits_per_pixel, 32);
    // In this file only the 256-pixel image is stored as PNG, and the smaller ones are bitmaps
    // with a header.
    if (image.width == 256) {
      EXPECT_TRUE(image.is_png());
      continue;
    }
    ASSERT_FALSE(image.is_png());
    // A 32-bit bitmap: its header states twice the height (colour + mask).
    ASSERT_GE(image.data.size(), 40u);
    // The bitmap header holds its own size (40) at offset 0, the width at 4, the height at 8 and
    // the bits per pixel at 14, all little-endian.
    EXPECT_EQ(le32(image.data, 0), 40u);
    EXPECT_EQ(le32(image.data, 4), image.width);
    EXPECT_EQ(le32(image.data, 8), 2 * image.width);
    EXPECT_EQ(le16(image.data, 14), 32);
    // Each 1-bit mask row is padded to whole 4-byte words: 16 or 32 pixels need 4 bytes, and 48
    // pixels need (48 + 31) / 32 × 4 = 8 bytes.
    const std::size_t mask_row = ((image.width + 31) / 32) * 4;
    // The data is the header, then the 32-bit colour pixels, then the mask; for 48 pixels that is
    // 40 + 9216 + 8 × 48 = 9640 bytes, with nothing after it.
    EXPECT_EQ(image.data.size(), 40 + image.width * image.width * 4 + mask_row * image.width);
  }
}

TEST(IconFamily, EveryMemberIsAPngOfItsDeclaredSize) {
  const auto file = read_file(source_path("icons/icon.icns"));
  ASSERT_GE(file.size(), 8u);
  ASSERT_EQ(std::string(file.begin(), file.begin() + 4), "icns");
  const auto be32 = [&](std::size_t at) {
    return (std::uint32_t{file[at]} << 24) | (std::uint32_t{file[at + 1]} << 16) |
           (std::uint32_t{file[at + 2]} << 8) | file[at + 3];
  };
  // The big-endian length after the four type letters must cover the whole file, so no bytes may
  // trail the last member.
  EXPECT_EQ(be32(4), file.size());
  // This maps each member type to the side its PNG must have; sides repeat because several types
  // hold the same size.
  const std::map<std::string, std::uint32_t> side = {
      {"icp4", 16},  {"icp5", 32}, {"icp6", 64}, {"ic07", 128}, {"ic08", 256},
      {"ic09", 512}, {"ic11", 32}, {"ic12", 64}, {"ic13", 256}, {"ic14", 512}};
  std::size_t members = 0;
  // Each member is a 4-byte type, then a 4-byte big-endian length that counts those 8 header
  // bytes, then the PNG. A member of length 1008 at offset 8 holds 1000 PNG bytes, and the next
  // member starts at 1016.
  for (std::size_t at = 8; at < file.size(); ++members) {
    const std::string type(file.begin() + at, file.begin() + at + 4);
    const std::uint32_t length = be32(at + 4);
    ASSERT_TRUE(side.contains(type)) << type;
    const auto png = decode_png(std::span(file).subspan(at + 8, length - 8));
    EXPECT_EQ(png.width, side.at(type)) << type;
    at += length;
  }
  // Ten members are expected, one for each type in the table.
  EXPECT_EQ(members, side.size());
}

TEST(IcoDirectoryReader, RefusesFilesThatAreNotIcons) {
  // This is an icon-style header whose type field is 2 rather than 1 and which has no entries.
  const std::vector<std::uint8_t> cursor_file = {0, 0, 2, 0, 0, 0};
  EXPECT_FALSE(read_ico_directory(cursor_file).error.empty());
  EXPECT_FALSE(read_ico_directory({}).error.empty());
  // One entry whose bytes lie beyond the end of the file.
  std::vector<std::uint8_t> cut = {0, 0,  1, 0,    1, 0, 32, 32, 0, 0, 1,
                                   0, 32, 0, 0xFF, 0, 0, 0,  22, 0, 0, 0};
  // The single entry claims 255 bytes at offset 22, but the whole file is only 22 bytes long.
  EXPECT_FALSE(read_ico_directory(cut).error.empty());
}

}  // namespace
}  // namespace ostrel::config
