/*
 * Fills in the program's fixed start-up plan and hands it to the template run_host.
 */
#include "run_host.hpp"

#include "assets/embedded_assets.hpp"
#include "host_context.hpp"

namespace ostrel::host {

// Returns an empty outcome and leaves the application untouched.
platform::Outcome setup_hook(platform::Application& /*application*/) { return std::nullopt; }

StartupPlan<config::ApplicationContext> program_plan() {
  return {
      .context = {kContextStackSize,
                  [](assets::AssetTable table) {
                    // Runs on the context thread with the table moved in, so a throw here takes
                    // the construction-failure path.
                    return config::build_application_context(std::move(table));
                  }},
      .asset_table = &assets::embedded_asset_table,
      .shell_config =
          [](config::ApplicationContext context) { return shell_config_from(std::move(context)); },
      .shell = {},
  };
}

// Neither this nor the template overload it calls returns.
void run_host() { run_host(program_plan()); }

}  // namespace ostrel::host
