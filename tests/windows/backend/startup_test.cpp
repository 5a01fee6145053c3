// The Windows context thread's parts that its shared test cannot see: the
// system's error text and the thread's reservation.
#include <gtest/gtest.h>
#include <windows.h>

#include <new>
#include <string>
#include <vector>

#include "context_thread.hpp"

namespace ostrel::host {
namespace {

TEST(SystemErrorText, TheSystemsWordsTrimmedThenTheNumber) {
  struct Case {
    int error;
    std::string_view tail;
  };
  const Case cases[] = {
      {ERROR_NOT_ENOUGH_MEMORY, " (os error 8)"},
      {ERROR_INVALID_PARAMETER, " (os error 87)"},
      {ERROR_FILE_NOT_FOUND, " (os error 2)"},
  };
  for (const auto& c : cases) {
    const std::string text = system_error_text(c.error);
    ASSERT_TRUE(text.ends_with(c.tail)) << text;
    const std::string words = text.substr(0, text.size() - c.tail.size());
    EXPECT_FALSE(words.empty()) << text;
    // The system ends its messages with a line break, which is cut.
    EXPECT_EQ(words.find_first_of("\r\n"), std::string::npos) << text;
    EXPECT_NE(words.back(), ' ') << text;
  }
  EXPECT_EQ(system_error_text(0x2badc0de), "Unknown error (os error 732807390)");
}

TEST(ContextThread, TheWholeStackIsReservedAtOnce) {
  ULONG_PTR low = 0;
  ULONG_PTR high = 0;
  const auto outcome = run_on_named_thread(kContextThreadName, kContextStackSize,
                                           [&] { GetCurrentThreadStackLimits(&low, &high); });
  EXPECT_EQ(outcome.kind, ThreadOutcome::Kind::finished);
  EXPECT_GE(high - low, kContextStackSize);
  // What was asked for, not the program's default rounded up to it.
  EXPECT_LT(high - low, 2 * kContextStackSize);
}

// Held where the compiler cannot see that nothing reads it, so the request
// is made.
void* volatile escape = nullptr;

TEST(ContextThreadDeathTest, AFailedAllocationThereNamesItsSizeAndAborts) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        static_cast<void>(run_on_named_thread(kContextThreadName, kContextStackSize, [] {
          std::vector<char> huge;
          huge.reserve(std::size_t{1} << 50);
          escape = huge.data();
        }));
      },
      testing::ExitedWithCode(3),
      "^out of memory: 1125899906842624 bytes could not be allocated for the application "
      "context\n$");
}

TEST(ContextThread, ElsewhereAFailedAllocationStaysAnException) {
  EXPECT_THROW(
      {
        std::vector<char> huge;
        huge.reserve(std::size_t{1} << 50);
        escape = huge.data();
      },
      std::bad_alloc);
}

}  // namespace
}  // namespace ostrel::host
