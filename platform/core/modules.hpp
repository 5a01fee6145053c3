// The shell's built-in function modules. None of them offers page script a
// command of its own: the page never calls the host, and the access check
// bounds what any page could. Each still has its place in the order of
// registration and initialisation, and its initialisation can fail.
#pragma once

#include <array>
#include <functional>
#include <string_view>
#include <vector>

#include "ostrel/platform/shell.hpp"

namespace ostrel::platform {

struct Module {
  std::string_view name;
  std::function<Outcome()> initialise;
};

// The names in the order of registration: path, event, window, web view,
// application, resources, image, menu, then the channel; no tray.
inline constexpr std::array<std::string_view, 9> kModuleOrder = {
    "path", "event", "window", "webview", "app", "resources", "image", "menu", "channel"};

class ModuleRegistry {
 public:
  void add(Module module) { modules_.push_back(std::move(module)); }

  // Initialises every module in the order of registration and stops at the
  // first failure, which names the module.
  [[nodiscard]] Outcome initialise_all() const;

  [[nodiscard]] std::vector<std::string_view> names() const;

 private:
  std::vector<Module> modules_;
};

// The registry with every built-in module in its place, each initialised by
// `initialise` given its name.
[[nodiscard]] ModuleRegistry builtin_modules(
    const std::function<Outcome(std::string_view)>& initialise);

}  // namespace ostrel::platform
