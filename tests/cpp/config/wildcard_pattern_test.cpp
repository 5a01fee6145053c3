/*
 * Checks WildcardPattern, whose compile step turns pattern text into either a pattern or an error
 * message, and whose matches step tests a whole text against that pattern. Each table of MatchCase
 * rows goes through one test body that compiles the pattern, requires success, and then compares
 * the match result. The BadPattern rows instead require compile to fail with one exact message.
 * The tests at the end cover the highest character of each UTF-8 length, the byte offset in the
 * error text, and copies that must keep working after the original has been moved from.
 */
#include "wildcard_pattern.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace ostrel::config {
namespace {

// One row: the pattern, the text it is run against, and whether matches must return true.
struct MatchCase {
  std::string_view pattern;
  std::string_view text;
  bool matches;
};

class Wildcards : public testing::TestWithParam<MatchCase> {};

// Every row's pattern must compile; the ASSERT stops the row before value() is used on a failed
// result. The streamed "pattern ~ text" names the row that failed.
TEST_P(Wildcards, MatchWholeTextsCaseSensitively) {
  const auto pattern = WildcardPattern::compile(GetParam().pattern);
  ASSERT_TRUE(pattern.ok()) << pattern.error();
  EXPECT_EQ(pattern.value().matches(GetParam().text), GetParam().matches)
      << GetParam().pattern << " ~ " << GetParam().text;
}

// Matching is anchored at both ends and is case-sensitive: "main" fails against "mainx", "xmain"
// and "Main". The empty pattern matches only the empty text. A text with a byte that is not UTF-8
// fails even against an identical literal.
INSTANTIATE_TEST_SUITE_P(
    Patterns, Wildcards,
    testing::Values(MatchCase{"main", "main", true}, MatchCase{"main", "Main", false},
                    MatchCase{"main", "mainx", false}, MatchCase{"main", "xmain", false},
                    MatchCase{"main", "", false}, MatchCase{"m*", "main", true},
                    MatchCase{"m?in", "main", true}, MatchCase{"m?in", "maain", false},
                    MatchCase{"*", "", true}, MatchCase{"", "", true},
                    MatchCase{"caf\xC3\xA9", "caf\xC3\xA9", true},
                    MatchCase{"main", "ma\xFFin", false}));

// "?" takes one whole character, whatever its length in bytes; "*" any run
// of characters, none included; nothing else is special.
INSTANTIATE_TEST_SUITE_P(
    Characters, Wildcards,
    testing::Values(
        MatchCase{"a?c",
                  "a\xc3\xa9"
                  "c",
                  true},
        MatchCase{"a??c",
                  "a\xc3\xa9"
                  "c",
                  false},
        MatchCase{"?", "\xf0\x9f\x98\x80", true}, MatchCase{"??", "\xf0\x9f\x98\x80", false},
        MatchCase{"????", "\xf0\x9f\x98\x80", false}, MatchCase{"?", "\xe2\x82\xac", true},
        MatchCase{"caf?", "cafe\xcc\x81", false},  // "e" and a combining accent
        MatchCase{"caf??", "cafe\xcc\x81", true}, MatchCase{"*\xc3\xa9", "x\xc3\xa9", true},
        MatchCase{"*\xc3\xa9", "x\xc3\xa8", false},  // the same first byte
        MatchCase{"*?\xc3\xa9", "x\xc3\xa9", true}, MatchCase{"*?\xc3\xa9", "\xc3\xa9", false},
        MatchCase{"\xc3\xa9*", "\xc3\xa9", true}, MatchCase{"?*", "\xc3\xa9", true},
        MatchCase{"*", "\xc3\xa9\xf0\x9f\x98\x80", true},
        MatchCase{"*?*?", "\xf0\x9f\x98\x80", false},
        MatchCase{"*?*?", "\xf0\x9f\x98\x80\xc3\xa9", true}));

INSTANTIATE_TEST_SUITE_P(
    Stars, Wildcards,
    testing::Values(MatchCase{"**", "", true}, MatchCase{"*?", "", false},
                    MatchCase{"*?", "a", true}, MatchCase{"?*", "", false},
                    MatchCase{"", "a", false}, MatchCase{"a*", "a", true},
                    MatchCase{"a*", "abc", true}, MatchCase{"*c", "abc", true},
                    MatchCase{"*b*", "abc", true}, MatchCase{"*b*", "ac", false},
                    MatchCase{"a*b*c", "aXbYc", true}, MatchCase{"a*b*c", "aXbY", false},
                    MatchCase{"a**b", "ab", true}, MatchCase{"a**b", "axxb", true},
                    MatchCase{"*ab", "aab", true}, MatchCase{"*ab", "aba", false},
                    MatchCase{"*a*a*a", "aaa", true}, MatchCase{"*a*a*a", "aa", false},
                    MatchCase{"a*?", "a", false}, MatchCase{"a*?", "ab", true},
                    MatchCase{"*?*", "x", true},
                    MatchCase{"*.example.org", "www.example.org", true},
                    MatchCase{"*.example.org", "example.org", false},
                    MatchCase{"https://example.org/*", "https://example.org/", true},
                    MatchCase{"https://example.org/*", "https://example.org.evil/", false},
                    MatchCase{"panel-*", "panel-", true}, MatchCase{"panel-*", "Panel-1", false}));

// "\\" escapes nothing and "[" opens no class.
INSTANTIATE_TEST_SUITE_P(Literals, Wildcards,
                         testing::Values(MatchCase{"\\*", "\\x", true},
                                         MatchCase{"\\*", "*", false},
                                         MatchCase{"a\\?", "a\\b", true},
                                         MatchCase{"[a]", "a", false},
                                         MatchCase{"[a]", "[a]", true}, MatchCase{"*", "*", true},
                                         MatchCase{"?", "?", true}, MatchCase{"a?", "a?", true}));

// Text that is not valid UTF-8, or holds a NUL, matches nothing, "*" included.
INSTANTIATE_TEST_SUITE_P(UnreadableTexts, Wildcards,
                         testing::Values(MatchCase{"*", "\xff", false},
                                         MatchCase{"?", "\xc3", false},
                                         MatchCase{"*", "\xc0\x80", false},
                                         MatchCase{"*", "\xed\xa0\x80", false},
                                         MatchCase{"*", "\xf4\x90\x80\x80", false},
                                         MatchCase{"*", std::string_view("a\0b", 3), false},
                                         MatchCase{"a*", std::string_view("a\0", 2), false}));

// A pattern that must not compile, and the whole error text compile must return for it.
struct BadPattern {
  std::string_view pattern;
  std::string_view error;
};

class BadPatterns : public testing::TestWithParam<BadPattern> {};

// The message is compared in full, so changing its wording or its byte count breaks every row
// below.
TEST_P(BadPatterns, SayWhatIsWrongAndWhere) {
  const auto pattern = WildcardPattern::compile(GetParam().pattern);
  ASSERT_FALSE(pattern.ok());
  EXPECT_EQ(pattern.error(), GetParam().error);
}

// Where the first character that is not whole, shortest-form UTF-8 begins.
INSTANTIATE_TEST_SUITE_P(
    Patterns, BadPatterns,
    testing::Values(
        BadPattern{"\xc3", "wildcard pattern is not valid UTF-8: bad sequence at byte 0"},
        BadPattern{"ab\xe2\x82", "wildcard pattern is not valid UTF-8: bad sequence at byte 2"},
        BadPattern{"\xe2x\x82", "wildcard pattern is not valid UTF-8: bad sequence at byte 0"},
        BadPattern{"x\xc0\x80", "wildcard pattern is not valid UTF-8: bad sequence at byte 1"},
        BadPattern{"\xe0\x9f\xbf", "wildcard pattern is not valid UTF-8: bad sequence at byte 0"},
        BadPattern{"\xed\xa0\x80", "wildcard pattern is not valid UTF-8: bad sequence at byte 0"},
        BadPattern{"ab\xf4\x90\x80\x80",
                   "wildcard pattern is not valid UTF-8: bad sequence at byte 2"},
        BadPattern{"\xf8\x88\x80\x80\x80",
                   "wildcard pattern is not valid UTF-8: bad sequence at byte 0"},
        BadPattern{"\xc3\xa9\x80", "wildcard pattern is not valid UTF-8: bad sequence at byte 2"},
        BadPattern{std::string_view("*\xc3\xa9\0", 4),
                   "wildcard pattern is not valid UTF-8: NUL byte at byte 3"}));

// Each text is a single character at the top of its encoded length. Compiling it shows that the
// validator's upper bounds are inclusive.
TEST(WildcardPattern, TheLargestCharactersOfEachLengthCompile) {
  for (const std::string_view text :
       {"\x7f", "\xdf\xbf", "\xed\x9f\xbf", "\xef\xbf\xbf", "\xf4\x8f\xbf\xbf", "\xef\xbf\xbe"}) {
    const auto pattern = WildcardPattern::compile(text);
    ASSERT_TRUE(pattern.ok()) << pattern.error();
    // A pattern with no "*" or "?" is a literal, so each text must match itself.
    EXPECT_TRUE(pattern.value().matches(text));
  }
}

// Offsets count from 0: in "ma\xFFin" the bad byte is at index 2, so the message names "byte 2".
// The NUL case only checks that the message says NUL, not where it is.
TEST(WildcardPattern, TextThatIsNotUtf8DoesNotCompile) {
  const auto bad = WildcardPattern::compile("ma\xFFin");
  ASSERT_FALSE(bad.ok());
  EXPECT_THAT(bad.error(), testing::HasSubstr("byte 2"));
  // The explicit length of 5 keeps the string_view from ending at the embedded NUL.
  const auto nul = WildcardPattern::compile(std::string_view("ma\0in", 5));
  ASSERT_FALSE(nul.ok());
  EXPECT_THAT(nul.error(), testing::HasSubstr("NUL"));
}

// The copy is taken before the move, so both the copy and the moved-to pattern must match on their
// own. text() gives back the source text the pattern was compiled from.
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
