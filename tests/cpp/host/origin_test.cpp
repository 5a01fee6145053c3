#include "origin.hpp"

#include <gtest/gtest.h>

namespace ostrel::platform {
namespace {

TEST(Origin, SerialisedFormHasNoPortAndNoTrailingSlash) {
  EXPECT_EQ(origin_text("ostrel", "localhost"), "ostrel://localhost");
  EXPECT_EQ(application_origin(), "ostrel://localhost");
}

TEST(Origin, StartAddressIndexHtmlStandsForTheRoot) {
  struct Case {
    std::string_view start;
    std::string_view uri;
  };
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

TEST(Origin, OnlyTheApplicationOriginIsLocal) {
  struct Case {
    std::string_view url;
    PageOrigin kind;
  };
  const Case cases[] = {
      {"ostrel://localhost/", PageOrigin::local},
      {"ostrel://localhost", PageOrigin::local},
      {"ostrel://localhost/assets/geo.json?x=1", PageOrigin::local},
      {"ostrel://localhost?x", PageOrigin::local},
      {"ostrel://localhost#top", PageOrigin::local},
      {"ostrel://localhost.example/", PageOrigin::remote},
      {"ostrel://localhost:8080/", PageOrigin::remote},
      {"ostrel://localhostx/", PageOrigin::remote},
      {"http://localhost/", PageOrigin::remote},
      {"https://example.org/ostrel://localhost/", PageOrigin::remote},
      {"data:text/html,hi", PageOrigin::remote},
      {"about:blank", PageOrigin::remote},
      {"", PageOrigin::remote},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(classify_page(c.url, "ostrel://localhost"), c.kind) << c.url;
  }
  EXPECT_EQ(classify_page("ostrel://localhost/", ""), PageOrigin::remote);
}

}  // namespace
}  // namespace ostrel::platform
