// A fatal error inside the web view: the library ends the process from its
// own code (a web process that cannot be started is one), which would leave
// a trap signal and no word of what failed. The shell turns it into a failed
// start instead: one line on standard error and the failure status.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace ostrel::platform {

// The line for a log message, or nothing when the message is not a fatal
// one of the web view's (everything else keeps the usual handling). `domain`
// is empty for a message without a log domain. The message is kept on one
// line.
[[nodiscard]] std::optional<std::string> webview_failure_line(std::string_view domain, bool fatal,
                                                              std::string_view message);

}  // namespace ostrel::platform
