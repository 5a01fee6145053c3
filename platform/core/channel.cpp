#include "channel.hpp"

#include "origin.hpp"

namespace ostrel::platform {

std::string_view channel_world_script() {
  // Page and channel world share the DOM but no script objects; events carry
  // only strings between them, which pass between worlds unchanged.
  static constexpr std::string_view kScript = R"js((() => {
  const handler = window.webkit && window.webkit.messageHandlers &&
      window.webkit.messageHandlers.ostrel;
  if (!handler) return;
  const reply = (id, ok, value) => window.dispatchEvent(new CustomEvent('ostrel-reply', {
    detail: JSON.stringify({ id, ok, value }),
  }));
  window.addEventListener('ostrel-invoke', (event) => {
    let call;
    try {
      call = JSON.parse(typeof event.detail === 'string' ? event.detail : '');
    } catch (error) {
      return;
    }
    if (!call || typeof call.cmd !== 'string') return;
    handler.postMessage({ cmd: call.cmd, url: String(document.location.href) }).then(
      (value) => reply(call.id, true, value),
      (error) => reply(call.id, false, String(error && error.message ? error.message : error)));
  });
})();
)js";
  return kScript;
}

std::string answer_channel_call(const ChannelMessage& message, std::string_view window_label,
                                std::string_view origin, const CommandAnswer& answer_command) {
  const CommandCall call{
      .command = message.command,
      .window_label = window_label,
      .webview_label = window_label,
      .origin = classify_page(message.frame_url, origin),
      .page_url = message.frame_url,
  };
  if (!answer_command) {
    return std::string("Command ").append(message.command).append(" not allowed by ACL");
  }
  return answer_command(call);
}

}  // namespace ostrel::platform
