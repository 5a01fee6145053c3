#include "host_context.hpp"

#include <memory>

#include "shell_adapter.hpp"

namespace ostrel::host {

platform::ShellConfig shell_config_from(config::ApplicationContext context) {
  // One block owns the whole context; the shell's views point into it.
  auto owned = std::make_shared<const config::ApplicationContext>(std::move(context));
  platform::ShellConfig shell;
  shell.identifier = owned->config.identifier;
  shell.display_name = owned->config.display_name;
  shell.version = owned->config.version;
  for (const auto& settings : owned->config.app.windows) {
    shell.windows.push_back(window_spec(settings));
  }
  const config::WindowIcon& icon = owned->default_window_icon;
  shell.default_icon = platform::IconPixels{icon.width(), icon.height(), icon.rgba()};
  shell.store = owned->assets.get();
  shell.answer_command = [owned, origin = std::string(platform::application_origin())](
                             const platform::CommandCall& call) {
    return answer_command(owned->authority, origin, call);
  };
  shell.keep_alive = std::move(owned);
  return shell;
}

}  // namespace ostrel::host
