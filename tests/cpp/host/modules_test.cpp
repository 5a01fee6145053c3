/*
 * Tests the registry of built-in modules: their fixed order, and that initialise_all calls each
 * module's initialiser in turn and stops at the first failure.
 */
#include "modules.hpp"

#include <gtest/gtest.h>

namespace ostrel::platform {
namespace {

TEST(Modules, RegisteredInTheShellsOrderWithoutTray) {
  // An empty initialiser makes initialise_all report no failure.
  const auto registry = builtin_modules({});
  const std::vector<std::string_view> expected = {"path",      "event", "window", "webview", "app",
                                                  "resources", "image", "menu",   "channel"};
  EXPECT_EQ(registry.names(), expected);
  EXPECT_FALSE(registry.initialise_all());
}

TEST(Modules, InitialisationStopsAtTheFirstFailure) {
  std::vector<std::string_view> initialised;
  const auto registry = builtin_modules([&](std::string_view name) -> Outcome {
    initialised.push_back(name);
    if (name == "webview") return Failure{"no run time"};
    return std::nullopt;
  });
  auto failure = registry.initialise_all();
  ASSERT_TRUE(failure);
  // The failure is prefixed with "module" and the module's name, and nothing after webview is
  // initialised.
  EXPECT_EQ(failure->description, "module webview: no run time");
  const std::vector<std::string_view> expected = {"path", "event", "window", "webview"};
  EXPECT_EQ(initialised, expected);
}

}  // namespace
}  // namespace ostrel::platform
