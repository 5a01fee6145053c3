// Steps 3 to 8 of the start-up: the context is built on a thread of its own
// while the main thread waits, and comes back through a result slot.
#pragma once

#include <cstdio>
#include <exception>
#include <functional>
#include <new>
#include <optional>
#include <string>
#include <variant>

#include "assets/asset_table.hpp"
#include "context_thread.hpp"
#include "messages.hpp"
#include "parse_result.hpp"

namespace ostrel::host {

template <typename Context>
struct ContextStep {
  std::size_t stack_size = kContextStackSize;
  std::function<Context(assets::AssetTable)> build;
};

// Why no context came back. `at_once`: the construction itself failed, and
// the process is to end without releasing anything.
struct StartFailure {
  int status = 101;
  bool at_once = false;
};

namespace detail {

inline void write(std::FILE* stream, const std::string& text) {
  std::fwrite(text.data(), 1, text.size(), stream);
  std::fflush(stream);
}

// The construction's failure report, written on the context thread.
inline void report_construction_failure(std::FILE* stream, std::exception_ptr failure) {
  const std::string thread(kContextThreadName);
  try {
    std::rethrow_exception(std::move(failure));
  } catch (const config::ContextBuildError& error) {
    write(stream, thread_failure_report(thread, error.what(), error.where()));
  } catch (const std::exception& error) {
    write(stream, thread_failure_report(thread, error.what(), std::nullopt));
  } catch (...) {
    write(stream, thread_failure_report(thread, "unknown failure", std::nullopt));
  }
}

}  // namespace detail

// The context, or the failure with its report already written to `stream`.
template <typename Context>
[[nodiscard]] std::variant<Context, StartFailure> obtain_context(const ContextStep<Context>& step,
                                                                 assets::AssetTable table,
                                                                 std::FILE* stream) {
  // Empty while the thread runs; then the context, or empty with `failed`
  // set as the failure marker. The join orders the write before the read.
  std::optional<Context> slot;
  bool failed = false;

  const ThreadOutcome outcome = run_on_named_thread(
      kContextThreadName, step.stack_size,
      [&slot, &failed, stream, build = step.build, table = std::move(table)]() mutable {
        try {
          slot.emplace(build(std::move(table)));
        } catch (const std::bad_alloc&) {
          throw;  // exhausted memory ends the process with the platform's report
        } catch (...) {
          detail::report_construction_failure(stream, std::current_exception());
          failed = true;
        }
      });

  switch (outcome.kind) {
    case ThreadOutcome::Kind::not_started:
      detail::write(stream, failure_line(kThreadStartFailed, system_error_text(outcome.error)));
      return StartFailure{};
    case ThreadOutcome::Kind::wait_failed:
      detail::write(stream, failure_line(kThreadWaitFailed, system_error_text(outcome.error)));
      return StartFailure{};
    case ThreadOutcome::Kind::finished:
      break;
  }
  if (failed || !slot) {
    detail::write(stream, std::string(kContextFailed) + "\n");
    return StartFailure{.status = 101, .at_once = true};
  }
  return std::move(*slot);
}

}  // namespace ostrel::host
