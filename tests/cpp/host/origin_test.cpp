/*
 * Tests the application's origin text, which differs on Windows, and how a configured start
 * address becomes the first URI loaded.
 */
#include "origin.hpp"

#include <gtest/gtest.h>

namespace ostrel::platform {
namespace {

TEST(Origin, SerialisedFormHasNoPortAndNoTrailingSlash) {
  EXPECT_EQ(origin_text("ostrel", "localhost"), "ostrel://localhost");
#if defined(_WIN32)
  EXPECT_EQ(application_origin(), "http://ostrel.localhost");
#else
  EXPECT_EQ(application_origin(), "ostrel://localhost");
#endif
}

TEST(Origin, StartAddressIndexHtmlStandsForTheRoot) {
  struct Case {
    std::string_view start;
    std::string_view uri;
  };
  // Only a top-level index.html becomes the root. A leading slash is not doubled, an absolute URL
  // is kept as it is, and a colon later in a relative path does not turn it into one.
  const Case cases[] = {
      {"index.html", "ostrel://localhost/"},
      {"about.html", "ostrel://localhost/about.html"},
      {"/about.html", "ostrel://localhost/about.html"},
      {"docs/index.html", "ostrel://localhost/docs/index.html"},
      {"https://example.org/a:b", "https://example.org/a:b"},
      {"docs/a:b.html", "ostrel://localhost/docs/a:b.html"},
  };
  for (const auto& c : cases) EXPECT_EQ(start_uri("ostrel://localhost", c.start), c.uri) << c.start;
}

}  // namespace
}  // namespace ostrel::platform
