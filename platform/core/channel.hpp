// The page-script command channel.
//
// The message handler lives in a script world of its own, which page script
// cannot reach. A small script in that world, injected into every frame,
// listens for the page's "ostrel-invoke" events, adds the address of the frame
// it runs in (which no page can forge from its own world) and forwards the
// call; the answer comes back as an "ostrel-reply" event. So the access check
// always sees the calling frame's true origin, an embedded frame of another
// origin included.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "ostrel/platform/shell.hpp"

namespace ostrel::platform {

inline constexpr std::string_view kChannelHandler = "ostrel";
inline constexpr std::string_view kChannelWorld = "ostrel-channel";

// The script injected into every frame of the channel's world.
[[nodiscard]] std::string_view channel_world_script();

// One call as the channel's script forwards it.
struct ChannelMessage {
  std::string command;
  std::string frame_url;
};

// What the call is answered with: the access check's text for the call from
// `message.frame_url` in window `window_label`.
[[nodiscard]] std::string answer_channel_call(const ChannelMessage& message,
                                              std::string_view window_label,
                                              std::string_view origin,
                                              const CommandAnswer& answer_command);

}  // namespace ostrel::platform
