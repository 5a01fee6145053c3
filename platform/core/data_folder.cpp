#include "data_folder.hpp"

#include <glib.h>

namespace ostrel::platform {

std::optional<std::string> data_folder_path(std::string_view base, std::string_view identifier) {
  if (base.empty() || identifier.empty()) return std::nullopt;
  if (identifier.find_first_of("/\\") != std::string_view::npos) return std::nullopt;
  if (identifier.find_first_not_of('.') == std::string_view::npos) return std::nullopt;
  std::string path(base);
  if (!path.ends_with('/')) path.push_back('/');
  path.append(identifier);
  return path;
}

std::optional<std::string> ensure_data_folder(std::string_view identifier) {
  auto path = data_folder_path(g_get_user_data_dir(), identifier);
  if (!path) return std::nullopt;
  if (g_mkdir_with_parents(path->c_str(), 0700) != 0) return std::nullopt;
  if (!g_file_test(path->c_str(), G_FILE_TEST_IS_DIR)) return std::nullopt;
  return path;
}

}  // namespace ostrel::platform
