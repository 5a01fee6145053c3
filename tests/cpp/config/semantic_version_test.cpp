/*
 * Table-driven tests of parse_semantic_version. Each valid string must parse to the expected
 * major, minor and patch numbers plus its pre-release and build identifiers. Each invalid string
 * must fail with an error whose text contains a given phrase. The tests check ok() before they
 * read value() or error(). The largest major accepted is 2^64 − 1, and one more than that must
 * report "too large".
 */
#include "semantic_version.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace ostrel::config {
namespace {

struct Valid {
  std::string_view text;
  // The expected version is compared with ==, so every part must match, identifier lists included.
  SemanticVersion expected;
};

class ValidVersion : public testing::TestWithParam<Valid> {};

TEST_P(ValidVersion, ParsesEveryPart) {
  const auto result = parse_semantic_version(GetParam().text);
  // ASSERT stops the test here, so value() is never read from a failed result, and the error text
  // is printed.
  ASSERT_TRUE(result.ok()) << result.error();
  EXPECT_EQ(result.value(), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Versions, ValidVersion,
    testing::Values(Valid{"1.7.0", {1, 7, 0, {}, {}}}, Valid{"0.0.0", {0, 0, 0, {}, {}}},
                    Valid{"10.20.30", {10, 20, 30, {}, {}}},
                    Valid{"1.0.0-alpha.1", {1, 0, 0, {"alpha", "1"}, {}}},
                    Valid{"1.0.0-0.3.7", {1, 0, 0, {"0", "3", "7"}, {}}},
                    Valid{"1.0.0-x-y-z.--", {1, 0, 0, {"x-y-z", "--"}, {}}},
                    Valid{"1.0.0+20130313144700", {1, 0, 0, {}, {"20130313144700"}}},
                    // Build metadata may have leading zeros; pre-release numbers may not.
                    Valid{"1.0.0-beta+exp.sha.5114f85.007",
                          {1, 0, 0, {"beta"}, {"exp", "sha", "5114f85", "007"}}},
                    Valid{"1.0.0-rc.1+build-1", {1, 0, 0, {"rc", "1"}, {"build-1"}}},
                    Valid{"18446744073709551615.0.0", {18446744073709551615u, 0, 0, {}, {}}}));

struct Invalid {
  std::string_view text;
  std::string_view fault;  // part of the description
};

class InvalidVersion : public testing::TestWithParam<Invalid> {};

TEST_P(InvalidVersion, FailsWithADescription) {
  const auto result = parse_semantic_version(GetParam().text);
  ASSERT_FALSE(result.ok());
  // Only a substring has to match, so the wording around the phrase is free to change.
  EXPECT_THAT(result.error(), testing::HasSubstr(std::string(GetParam().fault)));
}

// Spaces are not trimmed: a leading space fails on the major number, and a trailing one fails on
// the patch.
INSTANTIATE_TEST_SUITE_P(
    Versions, InvalidVersion,
    testing::Values(Invalid{"", "empty version"}, Invalid{"1.7", "major.minor.patch"},
                    Invalid{"1", "major.minor.patch"}, Invalid{"1.7.0.0", "after the patch"},
                    Invalid{"v1.7.0", "major number"}, Invalid{"01.7.0", "leading zero"},
                    Invalid{"1.07.0", "leading zero"}, Invalid{"1..0", "empty minor"},
                    Invalid{"1.7.0-", "empty identifier"},
                    Invalid{"1.7.0-rc..1", "empty identifier"},
                    Invalid{"1.7.0+", "empty identifier in build"},
                    Invalid{"1.7.0-01", "leading zero in numeric pre-release"},
                    Invalid{"1.7.0-r_c", "unexpected character"}, Invalid{" 1.7.0", "major"},
                    Invalid{"1.7.0 ", "patch"}, Invalid{"not a version", "major.minor.patch"},
                    Invalid{"18446744073709551616.0.0", "too large"}));

}  // namespace
}  // namespace ostrel::config
