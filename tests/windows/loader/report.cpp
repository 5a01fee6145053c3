/*
 * Finds the report folder through an environment variable, writes report files whole, and reads
 * files back. It builds JSON text by plain concatenation, and every value passed in must already
 * be JSON. Icon pixels come from the icon's colour bitmap. That bitmap is read through the
 * screen's device context as 32-bit top-down rows, then reordered from BGRA to RGBA.
 */
#include "report.hpp"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <system_error>
#include <type_traits>

#include "fake_text.hpp"

namespace ostrel::fakes::loader {
namespace {

constexpr wchar_t kReportVariable[] = L"OSTREL_FAKE_WEBVIEW_REPORT";

struct ObjectDeleter {
  void operator()(HGDIOBJ object) const { DeleteObject(object); }
};
using GdiObject = std::unique_ptr<std::remove_pointer_t<HGDIOBJ>, ObjectDeleter>;

// The screen's device context, given back to the system when done.
class ScreenDc {
 public:
  ScreenDc() : dc_(GetDC(nullptr)) {}
  ScreenDc(const ScreenDc&) = delete;
  ScreenDc& operator=(const ScreenDc&) = delete;
  ~ScreenDc() {
    if (dc_ != nullptr) ReleaseDC(nullptr, dc_);
  }
  [[nodiscard]] HDC get() const { return dc_; }

 private:
  HDC dc_;
};

}  // namespace

std::optional<std::filesystem::path> report_folder() {
  // A first call with no buffer returns the size needed including the terminating null, so a value
  // of 4 characters gives 5; zero means the variable is unset.
  const DWORD length = GetEnvironmentVariableW(kReportVariable, nullptr, 0);
  if (length == 0) return std::nullopt;
  std::wstring value(length, L'\0');
  const DWORD written = GetEnvironmentVariableW(kReportVariable, value.data(), length);
  // On success the second call returns the length without the null, so it must be below `length`;
  // a value that grew between the two calls fails here.
  if (written == 0 || written >= length) return std::nullopt;
  // Drops the terminating null that the buffer was sized for.
  value.resize(written);
  std::error_code error;
  std::filesystem::path folder(value);
  // The error_code overload turns a path that cannot be checked into "no folder" instead of
  // throwing.
  if (!std::filesystem::is_directory(folder, error)) return std::nullopt;
  return folder;
}

bool write_whole(const std::filesystem::path& path, std::string_view bytes) {
  std::filesystem::path part = path;
  part += L".part";
  {
    std::ofstream stream(part, std::ios::binary | std::ios::trunc);
    stream.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // The flush also fails when the stream could not be opened or the write failed; the ".part"
    // file may then be left behind.
    if (!stream.flush()) return false;
  }
  std::error_code error;
  // The rename replaces any existing file at `path`.
  std::filesystem::rename(part, path, error);
  return !error;
}

std::optional<std::string> read_whole(const std::filesystem::path& path) {
  std::ifstream stream(path, std::ios::binary);
  if (!stream) return std::nullopt;
  return std::string(std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>());
}

std::string json_string(std::wstring_view text) { return json::quote(utf8(text)); }

std::string json_bool(bool value) { return value ? "true" : "false"; }

std::string json_rect(const RECT& rect) {
  return json_array({std::to_string(rect.left), std::to_string(rect.top),
                     std::to_string(rect.right), std::to_string(rect.bottom)});
}

std::string json_array(const std::vector<std::string>& items) {
  std::string text = "[";
  for (const std::string& item : items) {
    // A size above 1 means an item already follows "[", so commas fall only between items:
    // {"1","2"} gives "[1,2]".
    if (text.size() > 1) text += ",";
    text += item;
  }
  return text + "]";
}

JsonObject& JsonObject::add(std::string_view name, std::string value) {
  // Same comma rule as json_array, counted from the opening "{".
  if (text_.size() > 1) text_ += ",";
  text_ += json::quote(name);
  text_ += ":";
  text_ += value;
  return *this;
}

std::optional<IconPixels> icon_pixels(HICON icon) {
  if (icon == nullptr) return std::nullopt;
  ICONINFO info{};
  if (!GetIconInfo(icon, &info)) return std::nullopt;
  // Both bitmaps are copies made for the caller.
  const GdiObject colour(info.hbmColor);
  const GdiObject mask(info.hbmMask);
  // A monochrome icon has no colour bitmap and yields nothing.
  if (!colour) return std::nullopt;
  BITMAP shape{};
  if (GetObjectW(colour.get(), sizeof shape, &shape) == 0) return std::nullopt;

  IconPixels pixels;
  pixels.width = shape.bmWidth;
  pixels.height = shape.bmHeight;
  BITMAPINFO format{};
  format.bmiHeader.biSize = sizeof format.bmiHeader;
  format.bmiHeader.biWidth = shape.bmWidth;
  format.bmiHeader.biHeight = -shape.bmHeight;  // top row first
  format.bmiHeader.biPlanes = 1;
  format.bmiHeader.biBitCount = 32;
  format.bmiHeader.biCompression = BI_RGB;
  // Four bytes a pixel: a 32×32 icon needs 4096 bytes.
  std::string bgra(static_cast<std::size_t>(shape.bmWidth) * shape.bmHeight * 4, '\0');
  const ScreenDc screen;
  if (GetDIBits(screen.get(), static_cast<HBITMAP>(colour.get()), 0,
                static_cast<UINT>(shape.bmHeight), bgra.data(), &format,
                DIB_RGB_COLORS) != shape.bmHeight) {
    return std::nullopt;
  }
  pixels.rgba.resize(bgra.size());
  // Swaps bytes 0 and 2 of each pixel, turning BGRA into RGBA; alpha keeps its place.
  for (std::size_t i = 0; i < bgra.size(); i += 4) {
    pixels.rgba[i] = bgra[i + 2];
    pixels.rgba[i + 1] = bgra[i + 1];
    pixels.rgba[i + 2] = bgra[i];
    pixels.rgba[i + 3] = bgra[i + 3];
  }
  return pixels;
}

}  // namespace ostrel::fakes::loader
