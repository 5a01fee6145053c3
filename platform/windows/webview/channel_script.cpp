#include "channel_script.hpp"

namespace ostrel::platform {

std::string_view webview_channel_script() {
  // The host reads the calling frame's address off the web view, never off
  // the message, so page script that calls the web view's messaging itself
  // gains nothing. What the script needs of the page's globals is taken
  // before any page script runs, so that a page replacing them later does not
  // break the channel. Every call is answered, a malformed one included, so
  // no caller waits forever; like on Linux, the answer comes later than the
  // event that asked for it.
  static constexpr std::string_view kScript = R"js((() => {
  const webview = window.chrome && window.chrome.webview;
  if (!webview || typeof webview.postMessage !== 'function') return;
  const post = webview.postMessage.bind(webview);
  const parse = JSON.parse;
  const stringify = JSON.stringify;
  const waiting = new Map();
  let next = 0;
  const reply = (id, value) => window.dispatchEvent(new CustomEvent('ostrel-reply', {
    detail: stringify({ id, ok: false, value }),
  }));
  webview.addEventListener('message', (event) => {
    const data = event.data;
    if (data === null || typeof data !== 'object' || !waiting.has(data.seq)) return;
    const id = waiting.get(data.seq);
    waiting.delete(data.seq);
    reply(id, String(data.value));
  });
  window.addEventListener('ostrel-invoke', (event) => {
    let call = null;
    try {
      call = parse(typeof event.detail === 'string' ? event.detail : '');
    } catch (error) {
      call = null;
    }
    const isObject = call !== null && typeof call === 'object' && !Array.isArray(call);
    const id = isObject ? call.id : undefined;
    next += 1;
    const seq = next;
    waiting.set(seq, id);
    try {
      post({ seq, object: isObject, cmd: isObject ? call.cmd : undefined });
    } catch (error) {
      waiting.delete(seq);
      const text = String(error && error.message ? error.message : error);
      Promise.resolve().then(() => reply(id, text));
    }
  });
})();
)js";
  return kScript;
}

}  // namespace ostrel::platform
