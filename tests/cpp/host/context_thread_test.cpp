/*
 * Tests running context construction on a thread of its own, with a name and an 8 MiB stack, and
 * how each kind of failure is reported. run_on_named_thread gives a ThreadOutcome. obtain_context
 * builds on it, returning either the built value or a StartFailure and writing any report to the
 * stream it is given, which Capture reads back. A failed allocation takes a separate path that
 * aborts the process.
 */
#include "context_thread.hpp"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <string>

#include "obtain_context.hpp"
#include "this_thread.hpp"

namespace ostrel::host {
namespace {

using testing_support::this_thread_id;
using testing_support::this_thread_name;
using testing_support::this_thread_stack_size;

// Reads back what a step wrote to a temporary stream.
struct Capture {
  std::FILE* file = std::tmpfile();
  ~Capture() { std::fclose(file); }
  // Rewinds first, since the step leaves the position at the end of what it wrote, then reads up
  // to EOF.
  std::string text() const {
    std::string out;
    std::rewind(file);
    for (int c; (c = std::fgetc(file)) != EOF;) out.push_back(static_cast<char>(c));
    return out;
  }
};

TEST(ContextThread, RunsOnANamedThreadWithItsOwnStackAndIsWaitedFor) {
  std::string name;
  std::size_t size = 0;
  const auto self = this_thread_id();
  bool other_thread = false;
  // The lambda writes locals by reference, so reading them after the call relies on
  // run_on_named_thread waiting for the thread to finish.
  const auto outcome = run_on_named_thread(kContextThreadName, kContextStackSize, [&] {
    name = this_thread_name();
    size = this_thread_stack_size();
    other_thread = this_thread_id() != self;
  });
  EXPECT_EQ(outcome.kind, ThreadOutcome::Kind::finished);
  EXPECT_TRUE(other_thread);
  EXPECT_EQ(name, "create-context");
  // The check is at least rather than equal, since the system may round the stack up. 8'388'608 is
  // 8 × 1024 × 1024, the 8 MiB named in the start failure message.
  EXPECT_GE(size, kContextStackSize);
  EXPECT_EQ(kContextStackSize, 8'388'608U);
}

TEST(ContextThread, AnImpossibleStackIsReportedNotRun) {
  bool ran = false;
  // A stack of 2^62 bytes cannot be reserved, so the thread never starts and the system's error
  // code is kept in outcome.error.
  const auto outcome = run_on_named_thread("huge", std::size_t{1} << 62, [&ran] { ran = true; });
  EXPECT_EQ(outcome.kind, ThreadOutcome::Kind::not_started);
  EXPECT_NE(outcome.error, 0);
  EXPECT_FALSE(ran);
}

TEST(ObtainContext, TheContextComesBackThroughTheSlot) {
  Capture err;
  // The builder takes the asset table by value, and an empty table lists no files, giving "built
  // with 0 files".
  ContextStep<std::string> step{kContextStackSize, [](assets::AssetTable table) {
                                  return "built with " +
                                         std::to_string(table.list_assets().size()) + " files";
                                }};
  auto result = obtain_context(step, assets::AssetTable{}, err.file);
  ASSERT_TRUE(std::holds_alternative<std::string>(result));
  EXPECT_EQ(std::get<std::string>(result), "built with 0 files");
  EXPECT_EQ(err.text(), "");
}

TEST(ObtainContext, AFailedConstructionIsReportedThenTheLineAndEndsAtOnce) {
  Capture err;
  ContextStep<int> step{kContextStackSize, [](assets::AssetTable) -> int {
                          // The source location is taken here, so the report names this test file.
                          throw config::ContextBuildError("invalid URL",
                                                          std::source_location::current());
                        }};
  auto result = obtain_context(step, assets::AssetTable{}, err.file);
  ASSERT_TRUE(std::holds_alternative<StartFailure>(result));
  // Status 101 with at_once marks a construction error. The report is the thread line with its
  // place, then the error, then the closing line.
  EXPECT_EQ(std::get<StartFailure>(result).status, 101);
  EXPECT_TRUE(std::get<StartFailure>(result).at_once);
  const std::string text = err.text();
  EXPECT_TRUE(text.starts_with("thread 'create-context' failed at ")) << text;
  EXPECT_NE(text.find("context_thread_test.cpp:"), std::string::npos) << text;
  EXPECT_TRUE(
      text.ends_with(":\na result that had to be a success was an error: invalid URL\n"
                     "failed to create the application context\n"))
      << text;
}

TEST(ObtainContext, AThreadWithoutItsStackGivesTheFixedMessage) {
  Capture err;
  bool built = false;
  ContextStep<int> step{std::size_t{1} << 62, [&built](assets::AssetTable) {
                          built = true;
                          return 1;
                        }};
  auto result = obtain_context(step, assets::AssetTable{}, err.file);
  ASSERT_TRUE(std::holds_alternative<StartFailure>(result));
  EXPECT_FALSE(std::get<StartFailure>(result).at_once);
  EXPECT_FALSE(built);
  // The fixed text is followed by the system's error, which ends with a closing parenthesis.
  EXPECT_TRUE(err.text().starts_with("unable to create thread with 8MiB stack: ")) << err.text();
  EXPECT_TRUE(err.text().ends_with(")\n")) << err.text();
}

// Exhausted memory is not a failed start: the line names the size, and the
// process dies at once by the platform's own report, never with status 101.
TEST(ContextThreadDeathTest, AFailedAllocationNamesItsSizeAndAbortsWithout101) {
  // The threadsafe style re-runs the test binary for the child instead of only forking, which
  // keeps the death test sound when other threads exist.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
#if defined(_WIN32)
  // The C run time's abort ends a Windows process with status 3.
  const auto aborted = testing::ExitedWithCode(3);
#else
  const auto aborted = testing::KilledBySignal(SIGABRT);
#endif
  // The pattern is anchored at both ends, so stderr must hold exactly this one line with the byte
  // count.
  EXPECT_EXIT(end_for_failed_allocation(4096), aborted,
              "^out of memory: 4096 bytes could not be allocated for the application context\n$");
}

}  // namespace
}  // namespace ostrel::host
