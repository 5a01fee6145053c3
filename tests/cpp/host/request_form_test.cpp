/*
 * Tests read_request, which checks a raw request's address, method and headers and returns a
 * request only when all of them are readable. It also tests the readable_uri and
 * readable_header_value checks. An address needs a scheme that starts with a letter, and no
 * blanks, control characters or invalid UTF-8. Header names must be non-empty and have no colon,
 * and values must be non-null, valid UTF-8 and free of line breaks.
 */
#include "request_form.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace ostrel::platform {
namespace {

TEST(RequestForm, ReadableRequestKeepsAddressMethodAndHeaders) {
  const RawRequest raw{
      "ostrel://localhost/assets/geo.json?v=1", "POST", {{"Accept", "*/*"}, {"X-Empty", ""}}};
  auto request = read_request(raw);
  ASSERT_TRUE(request);
  EXPECT_EQ(request->uri, "ostrel://localhost/assets/geo.json?v=1");
  EXPECT_EQ(request->method, "POST");
  ASSERT_EQ(request->headers.size(), 2U);
  EXPECT_EQ(request->headers[0].name, "Accept");
  EXPECT_EQ(request->headers[1].value, "");
}

TEST(RequestForm, MissingMethodReadsAsGet) {
  // A null method is taken as GET, while an empty one is refused.
  auto request = read_request({"ostrel://localhost/", nullptr, {}});
  ASSERT_TRUE(request);
  EXPECT_EQ(request->method, "GET");
}

TEST(RequestForm, UnreadablePartsGiveNoRequest) {
  struct Case {
    const char* what;
    RawRequest raw;
  };
  const Case cases[] = {
      {"no address", {nullptr, "GET", {}}},
      {"empty address", {"", "GET", {}}},
      {"no scheme", {"/index.html", "GET", {}}},
      {"scheme starts with a digit", {"1x://localhost/", "GET", {}}},
      {"blank in address", {"ostrel://localhost/a b", "GET", {}}},
      {"control character", {"ostrel://localhost/\x01", "GET", {}}},
      {"invalid UTF-8", {"ostrel://localhost/\xff", "GET", {}}},
      {"empty method", {"ostrel://localhost/", "", {}}},
      {"method with blank", {"ostrel://localhost/", "GE T", {}}},
      {"header name with colon", {"ostrel://localhost/", "GET", {{"A:b", "c"}}}},
      {"empty header name", {"ostrel://localhost/", "GET", {{"", "c"}}}},
      {"header value with newline", {"ostrel://localhost/", "GET", {{"A", "b\r\nC: d"}}}},
      {"header value not UTF-8", {"ostrel://localhost/", "GET", {{"A", "\xc3"}}}},
      {"null header value", {"ostrel://localhost/", "GET", {{"A", nullptr}}}},
  };
  for (const auto& c : cases) EXPECT_FALSE(read_request(c.raw)) << c.what;
}

TEST(RequestForm, PercentEscapesAndUnicodeStayReadable) {
  EXPECT_TRUE(readable_uri("ostrel://localhost/assets%2Fgeo.json"));
  // Escapes are checked as text and not decoded, so escaped bytes that are not UTF-8 are still
  // readable.
  EXPECT_TRUE(readable_uri("ostrel://localhost/%FF%FE"));
  EXPECT_TRUE(readable_uri("ostrel://localhost/\xe1\x80\x80"));  // a Myanmar letter
  EXPECT_TRUE(readable_header_value("text/html; q=0.9, \xe1\x80\x80"));
}

// One labelled byte sequence, with whether it must be accepted.
struct Utf8Case {
  std::string_view what;
  std::string_view bytes;
  bool readable;
};

// Only whole characters in their shortest form, and none of the code points
// UTF-8 may not carry.
constexpr Utf8Case kUtf8Cases[] = {
    {"smallest two-byte", "\xc2\x80", true},
    {"largest two-byte", "\xdf\xbf", true},
    {"smallest three-byte", "\xe0\xa0\x80", true},
    {"just below the surrogates", "\xed\x9f\xbf", true},
    {"just above the surrogates", "\xee\x80\x80", true},
    {"U+FFFF", "\xef\xbf\xbf", true},
    {"smallest four-byte", "\xf0\x90\x80\x80", true},
    {"U+10FFFF", "\xf4\x8f\xbf\xbf", true},
    {"overlong NUL", "\xc0\x80", false},
    {"overlong two-byte", "\xc1\xbf", false},
    {"overlong three-byte", "\xe0\x9f\xbf", false},
    {"overlong four-byte", "\xf0\x8f\xbf\xbf", false},
    {"first surrogate", "\xed\xa0\x80", false},
    {"last surrogate", "\xed\xbf\xbf", false},
    {"above U+10FFFF", "\xf4\x90\x80\x80", false},
    {"lead byte F5", "\xf5\x80\x80\x80", false},
    {"five-byte form", "\xf8\x88\x80\x80\x80", false},
    {"lone continuation byte", "\x80", false},
    {"last continuation byte", "\xbf", false},
    {"cut-off two-byte", "\xc3", false},
    {"cut-off three-byte", "\xe2\x82", false},
    {"cut-off four-byte", "\xf0\x9f\x98", false},
    {"continuation replaced", "\xc3\x28", false},
    {"byte FE", "\xfe", false},
    {"byte FF", "\xff", false},
};

TEST(RequestForm, HeaderValuesAndAddressesMustBeStrictUtf8) {
  for (const auto& c : kUtf8Cases) {
    // The a and z around the bytes make each check look inside a value, so a cut-off sequence is
    // followed by an ASCII byte instead of ending the string.
    const std::string value = "a" + std::string(c.bytes) + "z";
    EXPECT_EQ(readable_header_value(value), c.readable) << c.what;
    EXPECT_EQ(readable_uri("ostrel://localhost/" + value), c.readable) << c.what;
  }
  // The length is given because a NUL would end a plain literal early, and a NUL inside a value is
  // refused.
  EXPECT_FALSE(readable_header_value(std::string_view("a\0b", 3)));
}

}  // namespace
}  // namespace ostrel::platform
