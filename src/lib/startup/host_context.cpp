/*
 * Turns a built application context into the shell's configuration. The context is moved into one
 * shared block, and the plain fields and window specs are copied out of it. The request answerer,
 * the setup step and the command check each read through that block. keep_alive takes the final
 * reference, so the context lasts at least as long as the configuration.
 */
#include "host_context.hpp"

#include <memory>

#include "serve/answering.hpp"
#include "shell_adapter.hpp"

namespace ostrel::host {

platform::ShellConfig shell_config_from(config::ApplicationContext context,
                                        std::string request_trace) {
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
  // Fetched once and copied into both the answerer and the command check, so both class pages
  // against the same origin.
  const std::string origin(platform::application_origin());
  // The context owns the store; the answers only read it.
  shell.answer_request = request_handler(
      std::make_shared<const serve::Answering>(*owned->assets, origin, std::move(request_trace)));
  // Capturing the shared pointer by value keeps the context, and the asset store it holds, alive
  // as long as this step exists.
  shell.setup_step = [owned](platform::Application& application) {
    owned->assets->setup_store(application);
  };
  shell.answer_command = [owned, origin](const platform::CommandCall& call) {
    return answer_command(owned->authority, origin, call);
  };
  // Moved last, because every line above still reads through `owned`.
  shell.keep_alive = std::move(owned);
  return shell;
}

}  // namespace ostrel::host
