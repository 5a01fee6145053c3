#include "request_form.hpp"

#include <gtest/gtest.h>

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
  EXPECT_TRUE(readable_uri("ostrel://localhost/%FF%FE"));
  EXPECT_TRUE(readable_uri("ostrel://localhost/\xe1\x80\x80"));  // a Myanmar letter
  EXPECT_TRUE(readable_header_value("text/html; q=0.9, \xe1\x80\x80"));
}

}  // namespace
}  // namespace ostrel::platform
