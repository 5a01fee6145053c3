/*
 * Runs the registered modules' initialisers in order and names the one that fails; builtin_modules
 * fills a registry from kModuleOrder.
 */
#include "modules.hpp"

namespace ostrel::platform {

Outcome ModuleRegistry::initialise_all() const {
  for (const auto& module : modules_) {
    if (!module.initialise) continue;
    if (auto failure = module.initialise()) {
      // For a failure in window, the text becomes "module window: " followed by the description
      // that module returned.
      failure->description =
          std::string("module ").append(module.name).append(": ").append(failure->description);
      return failure;
    }
  }
  return std::nullopt;
}

std::vector<std::string_view> ModuleRegistry::names() const {
  std::vector<std::string_view> names;
  names.reserve(modules_.size());
  for (const auto& module : modules_) names.push_back(module.name);
  return names;
}

ModuleRegistry builtin_modules(const std::function<Outcome(std::string_view)>& initialise) {
  ModuleRegistry registry;
  for (std::string_view name : kModuleOrder) {
    // An empty initialise makes each module succeed with an empty Outcome. name points into the
    // static array, so the captured view stays valid.
    registry.add({name, [initialise, name] { return initialise ? initialise(name) : Outcome{}; }});
  }
  return registry;
}

}  // namespace ostrel::platform
