// What the start-up writes to standard error when it fails. Nothing else is
// written anywhere: the program has no console, no log and no output.
#pragma once

#include <optional>
#include <source_location>
#include <string>
#include <string_view>

namespace ostrel::host {

inline constexpr std::string_view kThreadStartFailed = "unable to create thread with 8MiB stack";
inline constexpr std::string_view kThreadWaitFailed =
    "unable to wait for the application context thread";
inline constexpr std::string_view kContextFailed = "failed to create the application context";
inline constexpr std::string_view kRunFailed = "error while running the application";

// "<message>: <error>" on one line.
[[nodiscard]] std::string failure_line(std::string_view message, std::string_view error);

// The report of a construction that failed on thread `thread`: the thread's
// name, the place in the source that raised it when known, then the message.
[[nodiscard]] std::string thread_failure_report(std::string_view thread, std::string_view message,
                                                const std::optional<std::source_location>& where);

}  // namespace ostrel::host
