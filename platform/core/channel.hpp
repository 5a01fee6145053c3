// The page-script command channel.
//
// The message handler lives in a script world of its own, which page script
// cannot reach. A small script in that world, injected into every frame,
// listens for the page's "ostrel-invoke" events, adds the address of the frame
// it runs in (which no page can forge from its own world) and forwards the
// call; the answer comes back as an "ostrel-reply" event. So the access check
// always sees the calling frame's true address, an embedded frame of another
// origin included.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "ostrel/platform/shell.hpp"

namespace ostrel::platform {

inline constexpr std::string_view kChannelHandler = "ostrel";
inline constexpr std::string_view kChannelWorld = "ostrel-channel";

// The answer to a call that names no command: a detail that is not a JSON
// object, or whose `cmd` is missing or not a string.
inline constexpr std::string_view kMalformedCall =
    "Invalid command call: expected a JSON object with a string \"cmd\"";

// The script injected into every frame of the channel's world.
[[nodiscard]] std::string_view channel_world_script();

// One forwarded call as the handler finds it. `command` holds every byte of
// `cmd`, a NUL included, and is absent when `cmd` is not a string.
struct ChannelMessage {
  bool is_object = false;
  std::optional<std::string> command;
  std::string frame_url;  // empty when the script sent none
};

// The text the call is answered with: kMalformedCall, or what the access
// check (with the command dispatch behind it) says of the call from
// `message.frame_url` in window `window_label`. Without a check every call is
// refused.
[[nodiscard]] std::string answer_channel_call(const ChannelMessage& message,
                                              std::string_view window_label,
                                              const CommandAnswer& answer_command);

}  // namespace ostrel::platform
