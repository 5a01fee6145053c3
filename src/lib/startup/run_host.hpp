// The program's own start-up plan.
#pragma once

#include "application_context.hpp"
#include "startup.hpp"

namespace ostrel::host {

// The embedded table, the built-in context on its 8 MiB thread, the shell's
// defaults. Test executables start from it and change one part.
[[nodiscard]] StartupPlan<config::ApplicationContext> program_plan();

}  // namespace ostrel::host
