// The page-script side of the command channel in the web view of Windows.
#pragma once

#include <string_view>

namespace ostrel::platform {

// The script the web view runs in every frame before the frame's own: it
// takes the page's "ostrel-invoke" events, posts each call to the host with
// a number of its own, and answers the page with "ostrel-reply" when the
// host's reply with that number comes back. Page script sees exactly the
// events of the Linux channel.
[[nodiscard]] std::string_view webview_channel_script();

}  // namespace ostrel::platform
