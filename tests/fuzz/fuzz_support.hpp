// What the fuzz targets share: a check that ends the run on a broken
// promise, GLib warnings treated as crashes, and the input cut into parts.
#pragma once

#include <glib.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

namespace ostrel::fuzz {

inline void require(bool condition) {
  if (!condition) std::abort();
}

// A GLib critical or warning is a fault of the caller's: it aborts, which
// the fuzzer reports with its input (GLib's own fatal path would trap).
inline void make_glib_warnings_fatal() {
  g_log_set_default_handler(
      [](const gchar* domain, GLogLevelFlags level, const gchar* message, gpointer data) {
        g_log_default_handler(domain, level, message, data);
        if ((level & (G_LOG_LEVEL_ERROR | G_LOG_LEVEL_CRITICAL | G_LOG_LEVEL_WARNING)) != 0) {
          std::abort();
        }
      },
      nullptr);
}

// The input cut at each 0xFF byte (which valid UTF-8 never holds), so the
// parts themselves may hold NUL; at least `count` parts, the missing ones
// empty.
inline std::vector<std::string_view> split_input(const std::uint8_t* data, std::size_t size,
                                                 std::size_t count) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  for (;;) {
    const auto end = text.find('\xff', start);
    parts.push_back(text.substr(start, end == std::string_view::npos ? end : end - start));
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  while (parts.size() < count) parts.emplace_back();
  return parts;
}

}  // namespace ostrel::fuzz
