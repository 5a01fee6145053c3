/*
 * Finds out whether a web-view run time is installed, through a loader library. program_folder and
 * loader_file_name serve to name the loader. probe_webview_runtime loads it, resolves its two
 * entry points and asks for the installed version. It returns either the loaded library with its
 * creation entry point or a reason for the failure's message.
 */
#include "runtime_probe.hpp"

#include <algorithm>
#include <cctype>

#include "system_text.hpp"
#include "text.hpp"

namespace ostrel::platform {
namespace {

using VersionFn = HRESULT(STDAPICALLTYPE*)(PCWSTR browser_folder, LPWSTR* version);

// A missing export stays null, which the caller checks.
template <typename Fn>
Fn entry_point(HMODULE module, const char* name) {
  // Through a generic function pointer, as the system hands every entry out.
  return reinterpret_cast<Fn>(reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
}

}  // namespace

std::optional<std::wstring> program_folder() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    // A buffer that is too small comes back truncated with its full size as the length, so the
    // buffer doubles: 260, 520 and so on, up to 32768.
    const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0) return std::nullopt;
    if (length < path.size()) {
      path.resize(length);
      break;
    }
    if (path.size() >= 32768) return std::nullopt;  // beyond any path the system has
    path.resize(path.size() * 2);
  }
  // Cuts the file name and the separator before it.
  const auto separator = path.find_last_of(L"\\/");
  if (separator == std::wstring::npos) return std::nullopt;
  path.resize(separator);
  return path;
}

std::wstring loader_file_name(std::string_view requested) {
  const auto lower_ends_with_dll = [](std::string_view name) {
    // The name must be longer than ".dll" itself and end in it in any case, so "Test.DLL" passes.
    if (name.size() <= 4) return false;
    std::string tail(name.substr(name.size() - 4));
    std::transform(tail.begin(), tail.end(), tail.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return tail == ".dll";
  };
  // Names with a separator or colon, or that are not UTF-8, fall back to the default loader.
  if (lower_ends_with_dll(requested) && requested.find_first_of("/\\:") == std::string_view::npos) {
    if (auto name = widen_exact(requested)) return *name;
  }
  return std::wstring(kLoaderFileName);
}

std::variant<WebViewRuntime, RuntimeMissing> probe_webview_runtime(const std::wstring& path) {
  const std::string shown = narrow(path);
  ModuleHandle loader;
  {
    // A loader that is missing or broken is reported here, never in a box.
    const QuietErrorMode quiet;
    // The loader's own dependencies are looked for only in its folder and System32.
    loader.reset(LoadLibraryExW(path.c_str(), nullptr,
                                LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32));
  }
  if (!loader) {
    return RuntimeMissing{"the loader " + shown +
                          " could not be loaded: " + system_message(GetLastError())};
  }
  const auto version_of =
      entry_point<VersionFn>(loader.get(), "GetAvailableCoreWebView2BrowserVersionString");
  const auto create =
      entry_point<CreateEnvironmentFn>(loader.get(), "CreateCoreWebView2EnvironmentWithOptions");
  if (version_of == nullptr || create == nullptr) {
    return RuntimeMissing{"the loader " + shown + " lacks its entry points"};
  }
  // Without a folder of its own: the run time installed for this user or
  // for the machine.
  wchar_t* found = nullptr;
  const HRESULT result = version_of(nullptr, &found);
  // Takes ownership of the string, on failure as well.
  const CoTaskString version(found);
  if (FAILED(result)) {
    return RuntimeMissing{"no installed run time was found: " + result_message(result)};
  }
  if (!version || *version == L'\0') {
    return RuntimeMissing{"no installed run time was found"};
  }
  // The library moves into the result, which keeps the entry point valid while it lives.
  return WebViewRuntime{std::move(loader), create, narrow(version.get())};
}

}  // namespace ostrel::platform
