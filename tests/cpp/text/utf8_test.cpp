#include "text/utf8.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

namespace ostrel::text {

void PrintTo(const CodePoint& point, std::ostream* out) {
  *out << "{U+" << std::hex << static_cast<unsigned long>(point.code) << std::dec << ", "
       << point.length << "}";
}

namespace {

using namespace std::string_view_literals;

// Bytes as C escapes, so that a failing case names its input.
std::string shown(std::string_view bytes) {
  std::string out;
  for (const char c : bytes) {
    const auto u = static_cast<unsigned char>(c);
    if (u >= 0x20 && u < 0x7f) {
      out.push_back(c);
    } else {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\x%02x", u);
      out += escape;
    }
  }
  return out;
}

std::string shown(std::u16string_view units) {
  std::string out;
  for (const char16_t unit : units) {
    char escape[8];
    std::snprintf(escape, sizeof escape, "[%04x]", static_cast<unsigned>(unit));
    out += escape;
  }
  return out;
}

// The checks are constant expressions: a header of the lowest layer is
// usable where a table is built at compile time.
static_assert(is_valid_utf8("caf\xc3\xa9"));
static_assert(!is_valid_utf8("\xed\xa0\x80"));
static_assert(utf8_valid_prefix("a\0b"sv, Nul::rejected) == 1);
static_assert(decode_utf8("\xf4\x8f\xbf\xbf") == CodePoint{0x10FFFF, 4});
static_assert(decode_utf16(u"\xd83d\xdcd6"sv) == CodePoint{0x1F4D6, 2});
// wchar_t is a UTF-16 unit exactly where it is 16 bits wide.
static_assert(Utf16Unit<char16_t>);
static_assert(Utf16Unit<wchar_t> == (sizeof(wchar_t) == 2));
static_assert(!Utf16Unit<char32_t> && !Utf16Unit<char>);

constexpr CodePoint kNone{};

// ---------------------------------------------------------------- UTF-8

TEST(Utf8, DecodesOneCharacterAtTheStart) {
  struct Case {
    std::string_view bytes;
    CodePoint expected;
  };
  const Case cases[] = {
      {"", kNone},
      // The first and last character of each sequence length.
      {"\0"sv, {0x00, 1}},
      {"\x7f", {0x7F, 1}},
      {"\xc2\x80", {0x80, 2}},
      {"\xdf\xbf", {0x7FF, 2}},
      {"\xe0\xa0\x80", {0x800, 3}},
      {"\xef\xbf\xbf", {0xFFFF, 3}},
      {"\xf0\x90\x80\x80", {0x10000, 4}},
      {"\xf4\x8f\xbf\xbf", {0x10FFFF, 4}},
      // Only the character's own bytes are taken.
      {"\xc3\xa9z", {0xE9, 2}},
      {"\xe2\x82\xac\xe2\x82\xac", {0x20AC, 3}},
      // Overlong forms, each one step below its length's first character.
      {"\xc0\x80", kNone},
      {"\xc1\xbf", kNone},
      {"\xe0\x80\x80", kNone},
      {"\xe0\x9f\xbf", kNone},
      {"\xf0\x80\x80\x80", kNone},
      {"\xf0\x8f\xbf\xbf", kNone},
      // Surrogate halves, and the characters either side of them.
      {"\xed\x9f\xbf", {0xD7FF, 3}},
      {"\xed\xa0\x80", kNone},
      {"\xed\xaf\xbf", kNone},
      {"\xed\xb0\x80", kNone},
      {"\xed\xbf\xbf", kNone},
      {"\xee\x80\x80", {0xE000, 3}},
      // Above U+10FFFF, and bytes no character begins with.
      {"\xf4\x90\x80\x80", kNone},
      {"\xf5\x80\x80\x80", kNone},
      {"\xf7\xbf\xbf\xbf", kNone},
      {"\xf8\x88\x80\x80\x80", kNone},
      {"\xfc\x84\x80\x80\x80\x80", kNone},
      {"\xfe", kNone},
      {"\xff", kNone},
      // A continuation byte alone.
      {"\x80", kNone},
      {"\xbf\x80", kNone},
      // Cut short at the end of the text.
      {"\xc3", kNone},
      {"\xe2\x82", kNone},
      {"\xe2", kNone},
      {"\xf0\x9f\x98", kNone},
      {"\xf0\x9f", kNone},
      // A byte that does not continue the sequence.
      {"\xc3z", kNone},
      {"\xc3\xc3\xa9", kNone},
      {"\xe2\x28\xa1", kNone},
      {"\xe2\x82\x28", kNone},
      {"\xf0\x9f\x98\x28", kNone},
      {"\xf0\x28\x98\x80", kNone},
      {"\xc2\0"sv, kNone},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(shown(c.bytes));
    EXPECT_EQ(decode_utf8(c.bytes), c.expected);
  }
}

// The text is a view: a character the view cuts off is cut short, whatever
// bytes follow it in memory.
TEST(Utf8, DecodesAtAnOffsetAndNothingPastTheEndOfTheView) {
  struct Case {
    std::size_t size;
    std::size_t at;
    CodePoint expected;
  };
  static constexpr std::string_view kText = "a\xc3\xa9\xf0\x9f\x93\x96\xe2\x82";
  const Case cases[] = {
      {kText.size(), 0, {'a', 1}},
      {kText.size(), 1, {0xE9, 2}},
      {kText.size(), 2, kNone},
      {kText.size(), 3, {0x1F4D6, 4}},
      {kText.size(), 4, kNone},
      {kText.size(), 7, kNone},
      {kText.size(), 8, kNone},
      {kText.size(), kText.size(), kNone},
      {kText.size(), 100, kNone},
      {2, 1, kNone},
      {3, 1, {0xE9, 2}},
      {4, 3, kNone},
      {5, 3, kNone},
      {6, 3, kNone},
      {7, 3, {0x1F4D6, 4}},
      {0, 0, kNone},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.size) + " bytes, at " + std::to_string(c.at));
    EXPECT_EQ(decode_utf8(kText.substr(0, c.size), c.at), c.expected);
  }
}

TEST(Utf8, TheValidPrefixEndsAtTheFirstBadSequenceAndWhereAskedAtNul) {
  struct Case {
    std::string_view text;
    std::size_t with_nul;
    std::size_t without_nul;
  };
  const Case cases[] = {
      {"", 0, 0},
      {"abc", 3, 3},
      {"caf\xc3\xa9", 5, 5},
      {"\xf0\x9f\x93\x96\xf4\x8f\xbf\xbf", 8, 8},
      {"\0"sv, 1, 0},
      {"a\0b"sv, 3, 1},
      {"\xc3\xa9\0"sv, 3, 2},
      {"ab\xff", 2, 2},
      {"ab\xff"
       "cd",
       2, 2},
      {"\xc3\xa9\xe2\x82", 2, 2},
      {"x\xed\xa0\x80y", 1, 1},
      {"\xf4\x8f\xbf\xbf\xf4\x90\x80\x80", 4, 4},
      {"\xe0\x9f\xbf", 0, 0},
      {"a\0\xff"sv, 2, 1},
      {"\x80", 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(shown(c.text));
    EXPECT_EQ(utf8_valid_prefix(c.text), c.with_nul);
    EXPECT_EQ(utf8_valid_prefix(c.text, Nul::accepted), c.with_nul);
    EXPECT_EQ(utf8_valid_prefix(c.text, Nul::rejected), c.without_nul);
    EXPECT_EQ(is_valid_utf8(c.text), c.with_nul == c.text.size());
    EXPECT_EQ(is_valid_utf8(c.text, Nul::rejected), c.without_nul == c.text.size());
  }
}

TEST(Utf8, TheLeadByteGivesTheLengthOfAWellFormedCharacter) {
  const std::pair<unsigned char, std::size_t> cases[] = {
      {0x00, 1}, {0x41, 1}, {0x7F, 1}, {0x80, 1}, {0xBF, 1}, {0xC2, 2},
      {0xDF, 2}, {0xE0, 3}, {0xED, 3}, {0xEF, 3}, {0xF0, 4}, {0xF4, 4},
  };
  for (const auto& [lead, length] : cases) {
    SCOPED_TRACE(static_cast<int>(lead));
    EXPECT_EQ(utf8_length_from_lead(static_cast<char>(lead)), length);
  }
}

TEST(Utf8, AppendsEachCharacterInItsShortestForm) {
  struct Case {
    char32_t code;
    std::string_view bytes;
  };
  const Case cases[] = {
      {0x00, "\0"sv},
      {0x7F, "\x7f"},
      {0x80, "\xc2\x80"},
      {0x7FF, "\xdf\xbf"},
      {0x800, "\xe0\xa0\x80"},
      {0xD7FF, "\xed\x9f\xbf"},
      {0xE000, "\xee\x80\x80"},
      {0xFFFD, "\xef\xbf\xbd"},
      {0xFFFF, "\xef\xbf\xbf"},
      {0x10000, "\xf0\x90\x80\x80"},
      {0x1F4D6, "\xf0\x9f\x93\x96"},
      {0x10FFFF, "\xf4\x8f\xbf\xbf"},
      // What no UTF can hold goes in as U+FFFD.
      {0xD800, "\xef\xbf\xbd"},
      {0xDFFF, "\xef\xbf\xbd"},
      {0x110000, "\xef\xbf\xbd"},
      {0xFFFFFFFF, "\xef\xbf\xbd"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<unsigned long>(c.code));
    std::string out = "<";
    append_utf8(out, c.code);
    // What was there stays; the character follows it.
    EXPECT_EQ(std::string_view(out).substr(0, 1), "<");
    EXPECT_EQ(std::string_view(out).substr(1), c.bytes);
  }
}

// Every character from U+0000 to U+10FFFF goes in and comes out again as
// itself, with the length its lead byte says; every surrogate half written
// out in the three-byte form is refused.
TEST(Utf8, EveryCharacterRoundTrips) {
  for (char32_t code = 0; code <= kLastCodePoint; ++code) {
    std::string bytes;
    append_utf8(bytes, code);
    if (is_surrogate(code)) {
      ASSERT_EQ(bytes, "\xef\xbf\xbd");
      const std::string raw = {static_cast<char>(0xE0 | (code >> 12)),
                               static_cast<char>(0x80 | ((code >> 6) & 0x3F)),
                               static_cast<char>(0x80 | (code & 0x3F))};
      ASSERT_EQ(decode_utf8(raw), kNone) << shown(raw);
      continue;
    }
    const std::size_t length = code < 0x80 ? 1 : code < 0x800 ? 2 : code < 0x10000 ? 3 : 4;
    ASSERT_EQ(bytes.size(), length) << std::hex << static_cast<unsigned long>(code);
    ASSERT_EQ(decode_utf8(bytes), (CodePoint{code, length})) << shown(bytes);
    ASSERT_EQ(utf8_length_from_lead(bytes[0]), length) << shown(bytes);
    ASSERT_TRUE(is_valid_utf8(bytes)) << shown(bytes);
    ASSERT_EQ(is_valid_utf8(bytes, Nul::rejected), code != 0) << shown(bytes);
  }
}

// ---------------------------------------------------------------- UTF-16

TEST(Utf16, DecodesOneCharacterOrASurrogatePair) {
  struct Case {
    std::u16string_view units;
    std::size_t at;
    CodePoint expected;
  };
  const Case cases[] = {
      {u"", 0, kNone},
      {u"\0"sv, 0, {0, 1}},
      {u"a", 0, {'a', 1}},
      {u"\xd7ff", 0, {0xD7FF, 1}},
      {u"\xe000", 0, {0xE000, 1}},
      {u"\xffff", 0, {0xFFFF, 1}},
      {u"\xd800\xdc00", 0, {0x10000, 2}},
      {u"\xd83d\xdcd6", 0, {0x1F4D6, 2}},
      {u"\xdbff\xdfff", 0, {0x10FFFF, 2}},
      // Lone halves: a high one at the end or before anything but a low
      // one, and a low one on its own.
      {u"\xd83d", 0, kNone},
      {u"\xd83dz", 0, kNone},
      {u"\xd83d\xd83d\xdcd6", 0, kNone},
      {u"\xd83d\xd83d\xdcd6", 1, {0x1F4D6, 2}},
      {u"\xdcd6", 0, kNone},
      {u"\xdcd6\xd83d", 0, kNone},
      {u"\xdcd6\xdcd6", 0, kNone},
      {u"\xdc00\xdfff", 0, kNone},
      {u"\xdfff", 0, kNone},
      // Reading starts where asked, and finds nothing past the end.
      {u"a\xd83d\xdcd6", 1, {0x1F4D6, 2}},
      {u"a\xd83d\xdcd6", 2, kNone},
      {u"a\xd83d\xdcd6", 3, kNone},
      {u"a", 5, kNone},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(shown(c.units) + " at " + std::to_string(c.at));
    EXPECT_EQ(decode_utf16(c.units, c.at), c.expected);
  }
}

TEST(Utf16, AppendsOneUnitOrASurrogatePair) {
  struct Case {
    char32_t code;
    std::u16string_view units;
  };
  const Case cases[] = {
      {0x00, u"\0"sv},
      {0x41, u"A"},
      {0xD7FF, u"\xd7ff"},
      {0xE000, u"\xe000"},
      {0xFFFF, u"\xffff"},
      {0x10000, u"\xd800\xdc00"},
      {0x1F4D6, u"\xd83d\xdcd6"},
      {0x10FFFF, u"\xdbff\xdfff"},
      {0xD800, u"\xfffd"},
      {0xDC00, u"\xfffd"},
      {0x110000, u"\xfffd"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<unsigned long>(c.code));
    std::u16string out = u"<";
    append_utf16(out, c.code);
    EXPECT_EQ(std::u16string_view(out).substr(0, 1), u"<");
    EXPECT_EQ(std::u16string_view(out).substr(1), c.units);
  }
}

// ---------------------------------------------------------------- conversions

// The conversions for each unit type the system has for UTF-16: char16_t
// everywhere, wchar_t too where it is 16 bits wide.
template <typename Unit>
std::basic_string<Unit> units_of(std::u16string_view text) {
  return std::basic_string<Unit>(text.begin(), text.end());
}

// A text in the form a conversion gives it, from a table's view.
template <typename Text, typename View>
std::optional<Text> expected_text(const std::optional<View>& view) {
  if (!view) return std::nullopt;
  return Text(view->begin(), view->end());
}

// One row of a conversion table: the exact conversion gives `exact` or
// refuses where that is empty; the lossy one always gives `lossy`.
template <typename View>
struct ConversionCase {
  std::optional<View> exact;
  View lossy;
};

template <typename Text, typename View>
void expect_conversions(const std::optional<Text>& exact, const Text& lossy,
                        const ConversionCase<View>& expected) {
  EXPECT_EQ(exact, expected_text<Text>(expected.exact));
  EXPECT_EQ(lossy, Text(expected.lossy.begin(), expected.lossy.end()));
}

template <typename Unit>
class Conversions : public ::testing::Test {};

#if defined(_WIN32)
using UnitTypes = ::testing::Types<char16_t, wchar_t>;
#else
using UnitTypes = ::testing::Types<char16_t>;
#endif
TYPED_TEST_SUITE(Conversions, UnitTypes);

TYPED_TEST(Conversions, Utf16ToUtf8RefusesOrReplacesALoneSurrogate) {
  using Unit = TypeParam;
  const std::pair<std::u16string_view, ConversionCase<std::string_view>> cases[] = {
      {u"", {"", ""}},
      {u"Ostrel", {"Ostrel", "Ostrel"}},
      {u"a\0b"sv, {"a\0b"sv, "a\0b"sv}},
      {u"d\u00e9j\u00e0 \u2014 \u2713",
       {"d\xc3\xa9j\xc3\xa0 \xe2\x80\x94 \xe2\x9c\x93",
        "d\xc3\xa9j\xc3\xa0 \xe2\x80\x94 \xe2\x9c\x93"}},
      {u"\xd83d\xdcd6", {"\xf0\x9f\x93\x96", "\xf0\x9f\x93\x96"}},
      {u"\xdbff\xdfff", {"\xf4\x8f\xbf\xbf", "\xf4\x8f\xbf\xbf"}},
      // U+FFFD of the text itself is a character like any other.
      {u"\xfffd", {"\xef\xbf\xbd", "\xef\xbf\xbd"}},
      {u"a\xd83d", {std::nullopt, "a\xef\xbf\xbd"}},
      {u"\xd83dz", {std::nullopt, "\xef\xbf\xbdz"}},
      {u"\xdcd6z", {std::nullopt, "\xef\xbf\xbdz"}},
      {u"\xdcd6\xd83d", {std::nullopt, "\xef\xbf\xbd\xef\xbf\xbd"}},
      {u"\xdcd6\xdcd6", {std::nullopt, "\xef\xbf\xbd\xef\xbf\xbd"}},
      {u"\xd83d\xd83d\xdcd6", {std::nullopt, "\xef\xbf\xbd\xf0\x9f\x93\x96"}},
      {u"\xd83d\xdcd6\xdcd6", {std::nullopt, "\xf0\x9f\x93\x96\xef\xbf\xbd"}},
  };
  for (const auto& [utf16, expected] : cases) {
    SCOPED_TRACE(shown(utf16));
    const std::basic_string<Unit> units = units_of<Unit>(utf16);
    const std::basic_string_view<Unit> view = units;
    expect_conversions(utf16_to_utf8_exact(view), utf16_to_utf8_lossy(view), expected);
  }
}

TYPED_TEST(Conversions, Utf8ToUtf16RefusesOrReplacesEachBadByte) {
  using Unit = TypeParam;
  const std::pair<std::string_view, ConversionCase<std::u16string_view>> cases[] = {
      {"", {u"", u""}},
      {"Ostrel", {u"Ostrel", u"Ostrel"}},
      {"a\0b"sv, {u"a\0b"sv, u"a\0b"sv}},
      {"d\xc3\xa9j\xc3\xa0", {u"d\u00e9j\u00e0", u"d\u00e9j\u00e0"}},
      {"\xef\xbf\xbf", {u"\xffff", u"\xffff"}},
      {"\xf0\x90\x80\x80", {u"\xd800\xdc00", u"\xd800\xdc00"}},
      {"\xf0\x9f\x93\x96", {u"\xd83d\xdcd6", u"\xd83d\xdcd6"}},
      {"\xf4\x8f\xbf\xbf", {u"\xdbff\xdfff", u"\xdbff\xdfff"}},
      {"\xef\xbf\xbd", {u"\xfffd", u"\xfffd"}},
      // One U+FFFD for each byte that starts no well-formed sequence.
      {"ab\xff", {std::nullopt, u"ab\xfffd"}},
      {"\xc3", {std::nullopt, u"\xfffd"}},
      {"\xe2\x82", {std::nullopt, u"\xfffd\xfffd"}},
      {"\xe2\x82z", {std::nullopt, u"\xfffd\xfffdz"}},
      {"\xc0\x80", {std::nullopt, u"\xfffd\xfffd"}},
      {"\xe0\x9f\xbf", {std::nullopt, u"\xfffd\xfffd\xfffd"}},
      {"\xed\xa0\x80", {std::nullopt, u"\xfffd\xfffd\xfffd"}},
      {"\xed\xa0\xbd\xed\xb3\x96", {std::nullopt, u"\xfffd\xfffd\xfffd\xfffd\xfffd\xfffd"}},
      {"\xf4\x90\x80\x80", {std::nullopt, u"\xfffd\xfffd\xfffd\xfffd"}},
      {"\xf0\x9f\x93", {std::nullopt, u"\xfffd\xfffd\xfffd"}},
      {"\x80\xc3\xa9", {std::nullopt, u"\xfffd\u00e9"}},
      {"\xc3\xc3\xa9", {std::nullopt, u"\xfffd\u00e9"}},
  };
  for (const auto& [utf8, expected] : cases) {
    SCOPED_TRACE(shown(utf8));
    expect_conversions(utf8_to_utf16_exact<Unit>(utf8), utf8_to_utf16_lossy<Unit>(utf8), expected);
  }
}

// All of Unicode's characters in one text: UTF-8 to UTF-16 and back gives
// the same bytes, and the lengths are those each range's encoding has.
TYPED_TEST(Conversions, EveryCharacterRoundTripsThroughBoth) {
  using Unit = TypeParam;
  std::string utf8;
  std::basic_string<Unit> utf16;
  for (char32_t code = 0; code <= kLastCodePoint; ++code) {
    if (is_surrogate(code)) continue;
    append_utf8(utf8, code);
    append_utf16(utf16, code);
  }
  constexpr std::size_t kSurrogates = 0x800;
  EXPECT_EQ(utf8.size(), 0x80 * 1 + (0x800 - 0x80) * 2 + (0x10000 - 0x800 - kSurrogates) * 3 +
                             (0x110000 - 0x10000) * 4);
  EXPECT_EQ(utf16.size(), (0x10000 - kSurrogates) + (0x110000 - 0x10000) * 2);

  const auto to_utf16 = utf8_to_utf16_exact<Unit>(utf8);
  ASSERT_TRUE(to_utf16.has_value());
  EXPECT_TRUE(*to_utf16 == utf16);
  EXPECT_TRUE(utf8_to_utf16_lossy<Unit>(utf8) == utf16);
  const auto back = utf16_to_utf8_exact(std::basic_string_view<Unit>(utf16));
  ASSERT_TRUE(back.has_value());
  EXPECT_TRUE(*back == utf8);
  EXPECT_TRUE(utf16_to_utf8_lossy(std::basic_string_view<Unit>(utf16)) == utf8);
}

// Over every one- and two-byte text and three- and four-byte texts at the
// edges of the continuation range: the exact conversion succeeds exactly
// where the check says the text is well-formed, agrees with the lossy one
// there, and what the lossy one gives is always well-formed UTF-16.
TYPED_TEST(Conversions, ExactAndLossyAgreeWithTheCheckOnShortTexts) {
  using Unit = TypeParam;
  static constexpr std::array<unsigned char, 10> kEdges = {0x00, 0x41, 0x7f, 0x80, 0x8f,
                                                           0x90, 0x9f, 0xa0, 0xbf, 0xc0};
  int mismatches = 0;
  const auto check = [&](const std::string& text) {
    const auto exact = utf8_to_utf16_exact<Unit>(text);
    const auto lossy = utf8_to_utf16_lossy<Unit>(text);
    const bool fine = exact.has_value() == is_valid_utf8(text) && (!exact || *exact == lossy) &&
                      utf16_to_utf8_exact(std::basic_string_view<Unit>(lossy)).has_value() &&
                      (!exact || utf16_to_utf8_exact(std::basic_string_view<Unit>(*exact)) == text);
    if (!fine && ++mismatches <= 10) ADD_FAILURE() << shown(text);
  };
  for (int first = 0; first < 256; ++first) {
    check(std::string(1, static_cast<char>(first)));
    for (int second = 0; second < 256; ++second) {
      const std::string two = {static_cast<char>(first), static_cast<char>(second)};
      check(two);
      for (const unsigned char third : kEdges) {
        check(two + static_cast<char>(third));
        for (const unsigned char fourth : kEdges) {
          check(two + static_cast<char>(third) + static_cast<char>(fourth));
        }
      }
    }
  }
  EXPECT_EQ(mismatches, 0);
}

}  // namespace
}  // namespace ostrel::text
