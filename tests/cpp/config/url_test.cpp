#include "url.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "application_config.hpp"

namespace ostrel::config {
namespace {

TEST(Url, TheDevelopmentServerAddressParses) {
  const auto url = parse_url(kDevServerUrl);
  ASSERT_TRUE(url.ok()) << url.error();
  EXPECT_EQ(url.value().scheme, "http");
  EXPECT_EQ(url.value().host, "localhost");
  EXPECT_EQ(url.value().port, 3000);
  EXPECT_EQ(url.value().text, "http://localhost:3000");
}

TEST(Url, KeepsEveryPart) {
  const auto url = parse_url("HTTPS://example.org/a%20b/c?x=1#frag");
  ASSERT_TRUE(url.ok()) << url.error();
  EXPECT_EQ(url.value().scheme, "https");
  EXPECT_EQ(url.value().port, std::nullopt);
  EXPECT_EQ(url.value().path, "/a%20b/c");
  EXPECT_EQ(url.value().query, "x=1");
  EXPECT_EQ(url.value().fragment, "frag");
}

class BadUrl : public testing::TestWithParam<std::string_view> {};

TEST_P(BadUrl, FailsWithTheParsersDescription) {
  const auto url = parse_url(GetParam());
  ASSERT_FALSE(url.ok());
  EXPECT_FALSE(url.error().empty());
}

INSTANTIATE_TEST_SUITE_P(Urls, BadUrl,
                         testing::Values("", "://x", "http://%zz/", "no scheme at all",
                                         "http://[::1", "http://host:99999999/",
                                         std::string_view("http://a\0b", 10),
                                         // Dot segments that leave "//" at the start of
                                         // a path without a host: no form to write back.
                                         "ostrel:/.//x", "ostrel:/a/..//x", "ostrel:/../..//x"));

}  // namespace
}  // namespace ostrel::config
