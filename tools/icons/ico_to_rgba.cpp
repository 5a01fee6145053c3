// Build step: reads the program's icon file, decodes its 32 x 32 image and
// writes a C++ source file that defines default_window_icon_pixels(), so the
// default window icon can never disagree with the executable's icon group.
//
// Usage: ico_to_rgba <icon.ico> <output.cpp>

#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <vector>

#include "ico_directory.hpp"
#include "png_rgba.hpp"

namespace {

constexpr std::uint32_t kSide = 32;

int fail(const std::string& message) {
  std::cerr << "ico_to_rgba: " << message << '\n';
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) return fail("usage: ico_to_rgba <icon.ico> <output.cpp>");
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) return fail(std::string("cannot open ") + argv[1]);
  const std::vector<std::uint8_t> file((std::istreambuf_iterator<char>(in)),
                                       std::istreambuf_iterator<char>());

  const auto directory = ostrel::config::read_ico_directory(file);
  if (!directory.error.empty()) return fail(directory.error);
  const auto image = ostrel::config::find_ico_image(directory, kSide);
  if (!image) return fail("the icon file has no 32 x 32 image");
  if (!image->is_png()) return fail("the 32 x 32 image is not stored as PNG");
  const auto decoded = ostrel::config::decode_png_rgba(image->data);
  if (!decoded.error.empty()) return fail(decoded.error);
  if (decoded.width != kSide || decoded.height != kSide) {
    return fail("the 32 x 32 entry holds an image of another size");
  }

  std::ostringstream code;
  code << "// Made by tools/icons/ico_to_rgba from icons/icon.ico; do not edit.\n"
          "#include \"window_icon.hpp\"\n\n"
          "namespace ostrel::config {\nnamespace {\n\n"
          "constexpr std::uint8_t kPixels["
       << decoded.pixels.size() << "] = {";
  for (std::size_t i = 0; i < decoded.pixels.size(); ++i) {
    code << (i % 16 == 0 ? "\n   " : "") << ' ' << static_cast<unsigned>(decoded.pixels[i]) << ',';
  }
  code << "\n};\n\n}  // namespace\n\n"
          "std::span<const std::uint8_t> default_window_icon_pixels() noexcept { return kPixels; "
          "}\n\n"
          "}  // namespace ostrel::config\n";

  std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
  out << code.str();
  if (!out) return fail(std::string("cannot write ") + argv[2]);
  return 0;
}
