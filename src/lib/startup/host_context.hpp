// What the shell is built from: the application context, handed over whole.
#pragma once

#include <string>

#include "application_context.hpp"
#include "ostrel/platform/shell.hpp"

namespace ostrel::host {

// The shell's configuration over `context`, which it keeps for the run. With
// `request_trace`, one line per answered request goes to that file (only
// test and benchmark executables name one).
[[nodiscard]] platform::ShellConfig shell_config_from(config::ApplicationContext context,
                                                      std::string request_trace = {});

}  // namespace ostrel::host
