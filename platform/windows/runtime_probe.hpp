// Whether the web view's run time is installed, asked once through its
// loader library beside the program.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "handles.hpp"
#include "webview/webview_host.hpp"

namespace ostrel::platform {

// The loader's file name, found in the program's own folder only.
inline constexpr std::wstring_view kLoaderFileName = L"WebView2Loader.dll";

// The loaded loader with its entry point and the run time's version.
struct WebViewRuntime {
  ModuleHandle loader;
  CreateEnvironmentFn create_environment = nullptr;
  std::string version;
};

// Why there is no run time, in words for the failure's message.
struct RuntimeMissing {
  std::string reason;
};

// The folder of the running program, without a closing separator.
[[nodiscard]] std::optional<std::wstring> program_folder();

// The loader's file name for `requested`, a test's name of another loader:
// the requested name when it is a bare file name ending in ".dll", else the
// loader's own name (the options' default names another system's library).
[[nodiscard]] std::wstring loader_file_name(std::string_view requested);

// Loads the loader at `path` (a full path; nothing is searched for), finds
// its two entry points and asks it for the installed run time's version. A
// loader that cannot be loaded, lacks an entry point, fails or finds no
// version means there is no run time.
[[nodiscard]] std::variant<WebViewRuntime, RuntimeMissing> probe_webview_runtime(
    const std::wstring& path);

}  // namespace ostrel::platform
