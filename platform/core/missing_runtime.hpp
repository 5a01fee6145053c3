// The text of the dialog shown when the web-view run time is not installed.
#pragma once

#include <string>
#include <string_view>

namespace ostrel::platform {

inline constexpr std::string_view kMissingRuntimeTitle = "Error";
#if defined(_WIN32)
inline constexpr std::string_view kMissingRuntimeFirstLine = "Could not find the WebView2 Runtime.";
inline constexpr std::string_view kRuntimeDownloadUrl =
    "https://developer.microsoft.com/en-us/microsoft-edge/webview2/";
#else
inline constexpr std::string_view kMissingRuntimeFirstLine =
    "Could not find the WebKitGTK Runtime.";
inline constexpr std::string_view kRuntimeDownloadUrl = "https://webkitgtk.org/";
#endif

// Three paragraphs separated by blank lines, ending with a line feed; the
// address appears once, where the link goes.
[[nodiscard]] std::string missing_runtime_text();

// The same text as markup, the address made a link whose target and shown
// text are both the address: <a href="address">address</a>, which GTK's
// labels and Windows' task dialogs both read, and nothing else of the text
// is taken as markup by either.
[[nodiscard]] std::string missing_runtime_markup();

}  // namespace ostrel::platform
