#include "channel.hpp"

namespace ostrel::platform {

std::string_view channel_world_script() {
  // Page and channel world share the DOM but no script objects; events carry
  // only strings between them, which pass between worlds unchanged. Every
  // call is answered, a malformed one included, so no caller waits forever.
  // The handler answers with the error's text as a value: an error message
  // of the native side could not carry a NUL byte of the command key.
  static constexpr std::string_view kScript = R"js((() => {
  const handler = window.webkit && window.webkit.messageHandlers &&
      window.webkit.messageHandlers.ostrel;
  if (!handler) return;
  const reply = (id, ok, value) => window.dispatchEvent(new CustomEvent('ostrel-reply', {
    detail: JSON.stringify({ id, ok, value }),
  }));
  window.addEventListener('ostrel-invoke', (event) => {
    let call = null;
    try {
      call = JSON.parse(typeof event.detail === 'string' ? event.detail : '');
    } catch (error) {
      call = null;
    }
    const isObject = call !== null && typeof call === 'object' && !Array.isArray(call);
    const id = isObject ? call.id : undefined;
    handler.postMessage({ object: isObject, cmd: isObject ? call.cmd : undefined,
                          url: String(document.location.href) }).then(
      (value) => reply(id, false, String(value)),
      (error) => reply(id, false, String(error && error.message ? error.message : error)));
  });
})();
)js";
  return kScript;
}

std::string answer_channel_call(const ChannelMessage& message, std::string_view window_label,
                                const CommandAnswer& answer_command) {
  if (!message.is_object || !message.command) return std::string(kMalformedCall);
  const std::string& command = *message.command;
  if (!answer_command) return std::string("Command ").append(command).append(" not allowed by ACL");
  return answer_command(CommandCall{
      .command = command,
      .window_label = window_label,
      .webview_label = window_label,
      .page_url = message.frame_url,
  });
}

}  // namespace ostrel::platform
