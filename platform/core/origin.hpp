// The application origin and the addresses derived from it.
#pragma once

#include <string>
#include <string_view>

#include "ostrel/platform/shell.hpp"

namespace ostrel::platform {

// The same on every run: the web view keeps local storage per origin, so
// changing either part would lose the saved words.
#if defined(_WIN32)
// Plain http under a name of the reserved .localhost domain: such a name
// never reaches a network, and the web view counts it a secure context, so
// the clipboard works.
inline constexpr std::string_view kOriginScheme = "http";
inline constexpr std::string_view kOriginHost = "ostrel.localhost";
#else
// A scheme of our own.
inline constexpr std::string_view kOriginScheme = "ostrel";
inline constexpr std::string_view kOriginHost = "localhost";
#endif

// scheme "://" host: no port, no trailing "/".
[[nodiscard]] std::string origin_text(std::string_view scheme, std::string_view host);

// The address a window opens for its start address: exactly "index.html"
// stands for the origin's root; another relative path is appended to it; an
// address with a scheme is taken as it is.
[[nodiscard]] std::string start_uri(std::string_view origin, std::string_view start_address);

}  // namespace ostrel::platform
