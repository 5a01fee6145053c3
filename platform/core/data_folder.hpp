// Where the web view keeps its profile: a folder named after the application
// identifier inside the user's data folder, the same on every run, and its
// cache in a folder of the same name inside the user's cache folder.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace ostrel::platform {

// A base folder by the XDG rules: `value` (the variable's text) when it is an
// absolute path, otherwise `home`/`fallback`. A relative value is ignored as
// if unset, so the folder never depends on the working directory. Nothing
// when neither gives an absolute path.
[[nodiscard]] std::optional<std::string> xdg_base_folder(std::optional<std::string_view> value,
                                                         std::string_view home,
                                                         std::string_view fallback);

// `base`/`identifier`, or nothing when either is empty or the identifier
// could climb out of `base` (a separator or a dot-only name).
[[nodiscard]] std::optional<std::string> data_folder_path(std::string_view base,
                                                          std::string_view identifier);

// "the data folder <path> cannot be written; saved words and settings last
// only until the window is closed"
[[nodiscard]] std::string unwritable_folder_message(std::string_view path);

// The profile's folders as this run can have them.
struct ProfileFolders {
  enum class Data {
    usable,      // `data` exists and can be written
    unwritable,  // `data` cannot be written, or cannot even be made
    unavailable  // no folder can be named (no home at all); `data` is empty
  };
  Data state = Data::unavailable;
  std::string data;
  std::optional<std::string> cache;  // nothing: the web view's default place
};

// The folders under $XDG_DATA_HOME and $XDG_CACHE_HOME (or their defaults in
// the home folder); the data folder is created if needed (mode 0700), and is
// unwritable when that fails; the cache folder is left to the web view.
[[nodiscard]] ProfileFolders profile_folders(std::string_view identifier);

}  // namespace ostrel::platform
