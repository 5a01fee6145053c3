/*
 * Checks how a call arriving on the channel is answered. A well-formed call reaches the check with
 * its full command key, the page address and the window label. A malformed one gets kMalformedCall
 * without reaching the check, and with no check at all every call is refused.
 */
#include "channel.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace ostrel::platform {
namespace {

using namespace std::string_literals;

TEST(Channel, TheCheckSeesTheWholeKeyTheFramesAddressAndTheWindowLabel) {
  std::vector<std::string> keys;
  std::vector<std::string> urls;
  std::vector<std::string> labels;
  // Records each call it sees and echoes the command, so the tests can tell both what reached the
  // check and that its answer is what came back.
  const CommandAnswer answer = [&](const CommandCall& call) {
    keys.emplace_back(call.command);
    urls.emplace_back(call.page_url);
    labels.emplace_back(call.window_label);
    return std::string("answer for ").append(call.command);
  };
  // The s suffix keeps the embedded NUL, giving 24 bytes: 19 before the NUL, the NUL, then 4
  // after. A plain literal would stop at 19.
  const std::string with_nul = "builtin:app/version\0evil"s;
  EXPECT_EQ(
      answer_channel_call({true, "builtin:window/title", "ostrel://localhost/"}, "main", answer),
      "answer for builtin:window/title");
  EXPECT_EQ(answer_channel_call({true, with_nul, "https://example.org/"}, "main", answer),
            "answer for " + with_nul);
  ASSERT_EQ(keys.size(), 2U);
  EXPECT_EQ(keys[1], with_nul);
  EXPECT_EQ(keys[1].size(), 24U);
  EXPECT_EQ(urls, (std::vector<std::string>{"ostrel://localhost/", "https://example.org/"}));
  EXPECT_EQ(labels[0], "main");
}

TEST(Channel, AMalformedCallIsAnsweredWithAnErrorAndNeverChecked) {
  int checks = 0;
  const CommandAnswer answer = [&](const CommandCall&) {
    ++checks;
    return std::string("checked");
  };
  // A false first field marks a message that was no object, and a missing command string is
  // malformed either way, so none of these may reach the check.
  const ChannelMessage cases[] = {
      {false, std::nullopt, "ostrel://localhost/"},  // not an object
      {false, "x", "ostrel://localhost/"},           // an array or text holding "cmd"
      {true, std::nullopt, "ostrel://localhost/"},   // cmd missing or not a string
      {true, std::nullopt, ""},
  };
  for (const auto& message : cases) {
    EXPECT_EQ(answer_channel_call(message, "main", answer), kMalformedCall);
  }
  EXPECT_EQ(checks, 0);
}

TEST(Channel, WithoutACheckEveryCallIsRefused) {
  // An empty CommandAnswer stands for no check, and the refusal names the command.
  EXPECT_EQ(answer_channel_call({true, "x", "ostrel://localhost/"}, "main", {}),
            "Command x not allowed by ACL");
}

}  // namespace
}  // namespace ostrel::platform
