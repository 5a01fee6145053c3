// What the fake loader writes into its report folder, and what it reads back
// of the window it was handed: files written whole or not at all, JSON text
// put together by hand, and the pixels of a window's icon.
#pragma once

#include <windows.h>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ostrel::fakes::loader {

// The folder named by OSTREL_FAKE_WEBVIEW_REPORT, when it is set and exists.
[[nodiscard]] std::optional<std::filesystem::path> report_folder();

// Writes `bytes` under a temporary name first, then renames it, so that the
// test waiting for the file never reads half of it.
bool write_whole(const std::filesystem::path& path, std::string_view bytes);
// The file's bytes, or nothing when it cannot be read.
[[nodiscard]] std::optional<std::string> read_whole(const std::filesystem::path& path);

// JSON text of the common values.
[[nodiscard]] std::string json_string(std::wstring_view text);
[[nodiscard]] std::string json_bool(bool value);
[[nodiscard]] std::string json_rect(const RECT& rect);
// `items` (each already JSON) as an array.
[[nodiscard]] std::string json_array(const std::vector<std::string>& items);

// One member after another, each value already JSON.
class JsonObject {
 public:
  JsonObject& add(std::string_view name, std::string value);
  [[nodiscard]] std::string text() const { return text_ + "}"; }

 private:
  std::string text_ = "{";
};

// An icon's colour image as RGBA rows, top row first.
struct IconPixels {
  int width = 0;
  int height = 0;
  std::string rgba;
};

// The pixels of `icon`, or nothing when it has no colour image that can be
// read.
[[nodiscard]] std::optional<IconPixels> icon_pixels(HICON icon);

}  // namespace ostrel::fakes::loader
