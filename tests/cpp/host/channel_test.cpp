#include "channel.hpp"

#include <gtest/gtest.h>

namespace ostrel::platform {
namespace {

TEST(Channel, TheCheckSeesTheFramesOriginAndTheWindowLabel) {
  std::vector<CommandCall> seen;
  std::vector<std::string> urls;
  const CommandAnswer answer = [&](const CommandCall& call) {
    seen.push_back(call);
    urls.emplace_back(call.page_url);
    return std::string("answer for ").append(call.command);
  };
  EXPECT_EQ(answer_channel_call({"plugin:window|title", "ostrel://localhost/"}, "main",
                                "ostrel://localhost", answer),
            "answer for plugin:window|title");
  answer_channel_call({"plugin:window|title", "https://example.org/"}, "main", "ostrel://localhost",
                      answer);
  ASSERT_EQ(seen.size(), 2U);
  EXPECT_EQ(seen[0].origin, PageOrigin::local);
  EXPECT_EQ(seen[0].window_label, "main");
  EXPECT_EQ(seen[1].origin, PageOrigin::remote);
  EXPECT_EQ(urls[1], "https://example.org/");
}

TEST(Channel, WithoutACheckEveryCallIsRefused) {
  EXPECT_EQ(answer_channel_call({"x", "ostrel://localhost/"}, "main", "ostrel://localhost", {}),
            "Command x not allowed by ACL");
}

}  // namespace
}  // namespace ostrel::platform
