#include "wildcard_pattern.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace ostrel::config {
namespace {

struct MatchCase {
  std::string_view pattern;
  std::string_view text;
  bool matches;
};

class Wildcards : public testing::TestWithParam<MatchCase> {};

TEST_P(Wildcards, MatchWholeTextsCaseSensitively) {
  const auto pattern = WildcardPattern::compile(GetParam().pattern);
  ASSERT_TRUE(pattern.ok()) << pattern.error();
  EXPECT_EQ(pattern.value().matches(GetParam().text), GetParam().matches)
      << GetParam().pattern << " ~ " << GetParam().text;
}

INSTANTIATE_TEST_SUITE_P(
    Patterns, Wildcards,
    testing::Values(MatchCase{"main", "main", true}, MatchCase{"main", "Main", false},
                    MatchCase{"main", "mainx", false}, MatchCase{"main", "xmain", false},
                    MatchCase{"main", "", false}, MatchCase{"m*", "main", true},
                    MatchCase{"m?in", "main", true}, MatchCase{"m?in", "maain", false},
                    MatchCase{"*", "", true}, MatchCase{"", "", true},
                    MatchCase{"caf\xC3\xA9", "caf\xC3\xA9", true},
                    MatchCase{"main", "ma\xFFin", false}));

TEST(WildcardPattern, TextThatIsNotUtf8DoesNotCompile) {
  const auto bad = WildcardPattern::compile("ma\xFFin");
  ASSERT_FALSE(bad.ok());
  EXPECT_THAT(bad.error(), testing::HasSubstr("byte 2"));
  const auto nul = WildcardPattern::compile(std::string_view("ma\0in", 5));
  ASSERT_FALSE(nul.ok());
  EXPECT_THAT(nul.error(), testing::HasSubstr("NUL"));
}

TEST(WildcardPattern, CopiesAreIndependent) {
  auto original = WildcardPattern::compile("m*").value();
  const WildcardPattern copy = original;
  const WildcardPattern moved = std::move(original);
  EXPECT_TRUE(copy.matches("main"));
  EXPECT_TRUE(moved.matches("main"));
  EXPECT_EQ(copy.text(), "m*");
}

}  // namespace
}  // namespace ostrel::config
