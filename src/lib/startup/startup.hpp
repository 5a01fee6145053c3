// The program's start-up routines: run_host and setup_hook.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <utility>
#include <variant>

#include "assets/asset_table.hpp"
#include "messages.hpp"
#include "obtain_context.hpp"
#include "ostrel/platform/shell.hpp"

namespace ostrel::host {

// Called once the loop is ready and the windows exist. It has nothing to do.
platform::Outcome setup_hook(platform::Application& application);

// What a start-up is made of. The program's own plan is fixed (run_host());
// test executables vary one part of it to reach a failure path, so no
// argument or environment variable of the program's ever does.
template <typename Context>
struct StartupPlan {
  ContextStep<Context> context;                     // the thread's stack and the construction
  std::function<assets::AssetTable()> asset_table;  // the build-time table
  std::function<platform::ShellConfig(Context)> shell_config;  // what the build takes
  platform::ShellOptions shell;
};

namespace detail {

// Steps 1 to 9; the application to run, or the exit status. Everything made
// here is released, newest first, when a step fails.
template <typename Context>
std::variant<platform::ApplicationPtr, int> start(StartupPlan<Context>& plan) {
  platform::Builder builder(plan.shell);  // 1
  builder.setup(setup_hook);              // 2
  // 3 and 4: the thread's settings are in plan.context; the table is a few
  // views of constant data, moved into the thread.
  auto result = obtain_context(plan.context, plan.asset_table(), stderr);  // 5 to 7
  if (auto* failure = std::get_if<StartFailure>(&result)) {
    // 8: a failed construction ends the process at once, releasing nothing.
    if (failure->at_once) std::_Exit(failure->status);
    return failure->status;
  }
  auto built = platform::build(std::move(builder),
                               plan.shell_config(std::move(std::get<Context>(result))));  // 9
  if (auto* failure = std::get_if<platform::Failure>(&built)) {
    detail::write(stderr, failure_line(kRunFailed, failure->description));
    return platform::kFailureExitStatus;
  }
  return std::move(std::get<platform::ApplicationPtr>(built));
}

}  // namespace detail

// Runs a start-up plan; does not return.
template <typename Context>
[[noreturn]] void run_host(StartupPlan<Context> plan) {
  auto started = detail::start(plan);
  if (auto* status = std::get_if<int>(&started)) {
    std::fflush(stderr);
    std::exit(*status);
  }
  platform::run(std::move(std::get<platform::ApplicationPtr>(started)));  // 10
}

// The program's start-up: the embedded table, the built-in context, the
// shell's defaults. The process ends inside (0 after the window is closed,
// 101 after a failed start).
[[noreturn]] void run_host();

}  // namespace ostrel::host
