#include "data_folder.hpp"

#include <glib.h>
#include <glib/gstdio.h>
#include <unistd.h>

namespace ostrel::platform {
namespace {

std::optional<std::string_view> environment(const char* name) {
  const char* value = g_getenv(name);
  if (value == nullptr) return std::nullopt;
  return std::string_view(value);
}

std::optional<std::string> folder_in(const char* variable, std::string_view fallback,
                                     std::string_view identifier) {
  const char* home = g_get_home_dir();
  const auto base = xdg_base_folder(environment(variable), home != nullptr ? home : "", fallback);
  if (!base) return std::nullopt;
  return data_folder_path(*base, identifier);
}

}  // namespace

std::optional<std::string> xdg_base_folder(std::optional<std::string_view> value,
                                           std::string_view home, std::string_view fallback) {
  if (value && value->starts_with('/')) return std::string(*value);
  if (!home.starts_with('/')) return std::nullopt;
  std::string path(home);
  if (!path.ends_with('/')) path.push_back('/');
  path.append(fallback);
  return path;
}

std::optional<std::string> data_folder_path(std::string_view base, std::string_view identifier) {
  if (base.empty() || identifier.empty()) return std::nullopt;
  if (identifier.find_first_of("/\\") != std::string_view::npos) return std::nullopt;
  if (identifier.find_first_not_of('.') == std::string_view::npos) return std::nullopt;
  std::string path(base);
  if (!path.ends_with('/')) path.push_back('/');
  path.append(identifier);
  return path;
}

std::string unwritable_folder_message(std::string_view path) {
  return std::string("the data folder ")
      .append(path)
      .append(" cannot be written; saved words and settings last only until the window is closed");
}

ProfileFolders profile_folders(std::string_view identifier) {
  ProfileFolders folders;
  folders.cache = folder_in("XDG_CACHE_HOME", ".cache", identifier);
  auto data = folder_in("XDG_DATA_HOME", ".local/share", identifier);
  if (!data) return folders;
  // A folder that exists already is used even where its parents could not
  // be made now; whether it can be written is asked of the system, which
  // knows about read-only mounts and this process's rights. One that cannot
  // be made (a read-only parent, a file in the way) cannot be written either.
  static_cast<void>(g_mkdir_with_parents(data->c_str(), 0700));
  const bool usable =
      g_file_test(data->c_str(), G_FILE_TEST_IS_DIR) && g_access(data->c_str(), W_OK | X_OK) == 0;
  folders.data = std::move(*data);
  folders.state = usable ? ProfileFolders::Data::usable : ProfileFolders::Data::unwritable;
  return folders;
}

}  // namespace ostrel::platform
