// The floor of the page's own load: the program's start-up and scheme handler
// over a table that holds only a one-paragraph page and the nine data files,
// which it fetches and parses. Driven by WebDriver like the automation build.
#include "fetch_floor_assets.hpp"
#include "run_host.hpp"

int main() {
  auto plan = ostrel::host::program_plan();
  plan.asset_table = &ostrel::bench::fetch_floor::embedded_asset_table;
  plan.shell.allow_automation = true;
  ostrel::host::run_host(std::move(plan));
}
