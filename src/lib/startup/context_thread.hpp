// The thread the application context is built on: a name of its own and a
// stack of its own size, started and waited for at once.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "task.hpp"

namespace ostrel::host {

// 8 MiB: the construction may recurse deeper than the main thread's stack
// allows. Address space is reserved at creation and used page by page.
inline constexpr std::size_t kContextStackSize = std::size_t{8} * 1024 * 1024;

// Short enough for the system's thread names (15 bytes).
inline constexpr std::string_view kContextThreadName = "create-context";

struct ThreadOutcome {
  enum class Kind { finished, not_started, wait_failed };
  Kind kind = Kind::finished;
  int error = 0;  // the system's error number when not finished
};

// Starts a thread named `name` with a stack of `stack_size` bytes, runs
// `body` on it and waits for it to end. `body` is moved into the thread; the
// caller keeps nothing of it.
[[nodiscard]] ThreadOutcome run_on_named_thread(std::string_view name, std::size_t stack_size,
                                                platform::Task body);

// A failed allocation on the context thread is not a failed start: one line
// on standard error, "out of memory: N bytes could not be allocated for the
// application context", then the process aborts, so that its end can never
// be taken for the status of a start that failed.
inline constexpr std::string_view kOutOfMemoryLead = "out of memory: ";
inline constexpr std::string_view kOutOfMemoryTail =
    " bytes could not be allocated for the application context";

// Ends the process at once as a failed allocation of `size` bytes on the
// context thread does.
[[noreturn]] void end_for_failed_allocation(std::size_t size);

// The system's description of error number `error`.
[[nodiscard]] std::string system_error_text(int error);

}  // namespace ostrel::host
