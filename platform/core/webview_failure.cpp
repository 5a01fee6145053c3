#include "webview_failure.hpp"

#include <algorithm>
#include <array>

namespace ostrel::platform {
namespace {

// The web-view library logs its fatal errors without a domain of its own;
// GLib, GTK and the other libraries the shell uses all name theirs, and the
// program itself logs nothing.
constexpr std::array<std::string_view, 1> kWebViewDomains = {""};

}  // namespace

std::optional<std::string> webview_failure_line(std::string_view domain, bool fatal,
                                                std::string_view message) {
  if (!fatal) return std::nullopt;
  if (std::find(kWebViewDomains.begin(), kWebViewDomains.end(), domain) == kWebViewDomains.end()) {
    return std::nullopt;
  }
  std::string line("failed to set up the application: the web view failed: ");
  for (const char c : message) line.push_back(c == '\n' || c == '\r' ? ' ' : c);
  line.push_back('\n');
  return line;
}

}  // namespace ostrel::platform
