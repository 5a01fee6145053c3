#include <memory>

#include "assets/embedded_assets.hpp"
#include "host_context.hpp"
#include "startup.hpp"

namespace ostrel::host {

platform::Outcome setup_hook(platform::Application& /*application*/) { return std::nullopt; }

void run_host() {
  StartupPlan<config::ApplicationContext> plan{
      .context = {kContextStackSize,
                  [](assets::AssetTable table) {
                    return config::build_application_context(std::move(table));
                  }},
      .asset_table = &assets::embedded_asset_table,
      .shell_config = &shell_config_from,
      .shell = {},
  };
  run_host(std::move(plan));
}

}  // namespace ostrel::host
