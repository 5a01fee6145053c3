// The text of the dialog shown when the web-view run time is not installed.
#pragma once

#include <string>
#include <string_view>

namespace ostrel::platform {

inline constexpr std::string_view kMissingRuntimeTitle = "Error";
inline constexpr std::string_view kRuntimeDownloadUrl = "https://webkitgtk.org/";

// Three paragraphs separated by blank lines, ending with a line feed; the
// address appears once, where the link goes.
[[nodiscard]] std::string missing_runtime_text();

// The same text as Pango markup, the address made a link whose target and
// shown text are both the address.
[[nodiscard]] std::string missing_runtime_markup();

}  // namespace ostrel::platform
