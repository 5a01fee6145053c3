// The command channel's messages as text: where the web view hands the
// channel script's message over as JSON and takes the reply as JSON, these
// read the one and write the other.
//
// Plain C++ of its own, so that both are checked without a web view.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "channel.hpp"

namespace ostrel::platform {

// One call as the channel script posts it: `{"seq": <number>, "object":
// <bool>, "cmd": <the call's cmd>}`.
struct ScriptCall {
  // The script's own counter as the number's JSON text, sent back unchanged
  // so that the script finds the call it answers.
  std::string seq;
  // `is_object` when "object" is true; `command` when "cmd" is a string,
  // with every byte it holds; `frame_url` as given to the reader.
  ChannelMessage message;
};

// The call in `json`, or nothing when `json` is not one JSON text or is no
// object with a number "seq": no script of ours sent that, and nothing could
// find its answer. Escapes are decoded to UTF-8, "\u0000" and surrogate pairs
// included; a lone surrogate stands as U+FFFD. A name given twice counts as
// its last value, as it does for the script.
[[nodiscard]] std::optional<ScriptCall> read_script_call(std::string_view json,
                                                         std::string frame_url);

// `text` as a JSON string with its quotes. Every character that must be
// escaped is, NUL included; a byte that is not UTF-8 stands as U+FFFD.
[[nodiscard]] std::string json_string(std::string_view text);

// The reply the script waits for: `{"seq":<seq>,"value":<answer as a JSON
// string>}`.
[[nodiscard]] std::string script_reply(std::string_view seq, std::string_view answer);

}  // namespace ostrel::platform
