#include "shell_adapter.hpp"

#include <type_traits>

namespace ostrel::host {

platform::WindowSpec window_spec(const config::WindowSettings& settings) {
  platform::WindowSpec spec;
  spec.label = settings.label;
  spec.create = settings.created_at_start;
  spec.start_address = std::visit(
      [](const auto& address) -> std::string {
        if constexpr (std::is_same_v<std::decay_t<decltype(address)>, config::AppPath>) {
          return address.path.generic_string();
        } else {
          return address.url;
        }
      },
      settings.start_address);
  spec.title = settings.title;
  spec.width = settings.width;
  spec.height = settings.height;
  spec.x = settings.left;
  spec.y = settings.top;
  spec.centered = settings.centred;
  spec.resizable = settings.resizable;
  spec.maximized = settings.maximised;
  spec.fullscreen = settings.full_screen;
  spec.visible = settings.visible;
  spec.decorations = settings.system_frame;
  spec.focus = settings.focused_at_creation;
  spec.zoom_hotkeys = settings.zoom_keys;
  spec.background = kFirstPaintColour;
  if (const auto& own = settings.background_colour) {
    spec.background = platform::Colour{own->r, own->g, own->b, own->a};
  }
  return spec;
}

std::string answer_command(const config::PermissionAuthority& authority, std::string_view origin,
                           const platform::CommandCall& call) {
  // The page's origin is classed by the access tables' own rule, from the
  // address of the frame that called.
  const config::CallingPage page{
      .origin = config::classify_page_origin(call.page_url, origin),
      .url = std::string(call.page_url),
      .window_label = std::string(call.window_label),
      .webview_label = std::string(call.webview_label),
  };
  const config::AccessDecision decision = authority.check(call.command, page);
  if (decision.verdict == config::Verdict::refused) {
    return decision.error.empty() ? config::not_allowed_message(call.command) : decision.error;
  }
  return config::not_found_message(call.command);
}

}  // namespace ostrel::host
