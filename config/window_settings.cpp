#include "window_settings.hpp"

#include <utility>

namespace ostrel::config {

WindowSettings main_window_settings(std::string title) {
  WindowSettings settings;
  settings.label = std::string(kMainWindowLabel);
  settings.start_address = AppPath{std::filesystem::path("index.html")};
  settings.title = std::move(title);
  // Everything else keeps the values written in the record's definition,
  // which are the values of this program's window.
  return settings;
}

}  // namespace ostrel::config
