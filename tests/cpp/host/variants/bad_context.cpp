// The program whose context cannot be built: the development server address
// it parses is not a URL.
#include "run_host.hpp"

int main() {
  auto plan = ostrel::host::program_plan();
  plan.context.build = [](ostrel::assets::AssetTable table) {
    ostrel::config::ContextInputs inputs;
    inputs.dev_server_url = "not a url";
    return ostrel::config::build_application_context(std::move(table), inputs);
  };
  ostrel::host::run_host(std::move(plan));
}
