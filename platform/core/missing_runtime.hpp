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

// The same text as Pango markup, the address made a link whose target and
// shown text are both the address.
[[nodiscard]] std::string missing_runtime_markup();

// The same text as a task dialog's content, the address a link of the form
// <a href="address">address</a>.
[[nodiscard]] std::string missing_runtime_task_dialog_content();

}  // namespace ostrel::platform
