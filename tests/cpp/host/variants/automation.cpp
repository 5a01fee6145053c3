// The program as WebDriver drives it: the same start-up, with automation of
// the main window allowed. Never shipped to users.
#include "run_host.hpp"

int main() {
  auto plan = ostrel::host::program_plan();
  plan.shell.allow_automation = true;
  ostrel::host::run_host(std::move(plan));
}
