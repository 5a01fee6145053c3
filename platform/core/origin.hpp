// The application origin and the addresses derived from it.
#pragma once

#include <string>
#include <string_view>

#include "ostrel/platform/shell.hpp"

namespace ostrel::platform {

// A scheme of our own, the same on every run: the web view keeps local
// storage per origin, so changing either part would lose the saved words.
inline constexpr std::string_view kOriginScheme = "ostrel";
inline constexpr std::string_view kOriginHost = "localhost";

// scheme "://" host: no port, no trailing "/".
[[nodiscard]] std::string origin_text(std::string_view scheme, std::string_view host);

// The address a window opens for its start address: exactly "index.html"
// stands for the origin's root; another relative path is appended to it; an
// address with a scheme is taken as it is.
[[nodiscard]] std::string start_uri(std::string_view origin, std::string_view start_address);

}  // namespace ostrel::platform
