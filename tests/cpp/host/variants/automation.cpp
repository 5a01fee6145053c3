// The program as WebDriver drives it: the same start-up, with automation of
// the main window allowed. Never shipped to users. OSTREL_REQUEST_TRACE, when
// set, names the file that the benchmarks read each request's times from.
#include <cstdlib>
#include <string>

#include "host_context.hpp"
#include "run_host.hpp"

int main() {
  auto plan = ostrel::host::program_plan();
  plan.shell.allow_automation = true;
  if (const char* trace = std::getenv("OSTREL_REQUEST_TRACE"); trace != nullptr) {
    plan.shell_config = [path = std::string(trace)](ostrel::config::ApplicationContext context) {
      return ostrel::host::shell_config_from(std::move(context), path);
    };
  }
  ostrel::host::run_host(std::move(plan));
}
