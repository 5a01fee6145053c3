// Where the web view keeps its profile: a folder named after the application
// identifier in the user's local application data, the same on every run.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace ostrel::platform {

// `base`\`identifier`, or nothing when `base` is empty or the identifier is
// empty, is not UTF-8, could climb out of `base` or name another place (a
// separator / or \, a drive or stream mark :, a dot-only name), or holds a
// character no file name may (control characters, < > " | ? *).
[[nodiscard]] std::optional<std::wstring> profile_folder_path(std::wstring_view base,
                                                              std::string_view identifier);

// The user's local application data folder, or nothing when the system
// names none.
[[nodiscard]] std::optional<std::wstring> local_app_data_folder();

// The folder for `identifier`, or nothing: the web view's default place.
[[nodiscard]] std::optional<std::wstring> profile_folder(std::string_view identifier);

}  // namespace ostrel::platform
