// What the shell is built from: the application context, handed over whole.
#pragma once

#include "application_context.hpp"
#include "ostrel/platform/shell.hpp"

namespace ostrel::host {

// The shell's configuration over `context`, which it keeps for the run.
[[nodiscard]] platform::ShellConfig shell_config_from(config::ApplicationContext context);

}  // namespace ostrel::host
