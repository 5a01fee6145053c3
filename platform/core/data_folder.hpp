// Where the web view keeps its profile: a folder named after the application
// identifier inside the user's data folder, the same on every run.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace ostrel::platform {

// `base`/`identifier`, or nothing when either is empty or the identifier
// could climb out of `base` (a separator or a dot-only name).
[[nodiscard]] std::optional<std::string> data_folder_path(std::string_view base,
                                                          std::string_view identifier);

// The folder inside the user's data folder, created if needed (mode 0700);
// nothing when it cannot be had, and the web view then keeps its default
// profile.
[[nodiscard]] std::optional<std::string> ensure_data_folder(std::string_view identifier);

}  // namespace ostrel::platform
