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

// What a URL parses to: its parts and the form it is written back in.
struct Parsed {
  std::string_view input;
  std::string_view scheme;
  std::string_view host;
  std::optional<int> port;
  std::string_view path;
  std::string_view query;
  std::string_view fragment;
  std::string_view text;
};

class GoodUrl : public testing::TestWithParam<Parsed> {};

TEST_P(GoodUrl, ParsesToItsPartsAndOneWrittenForm) {
  const Parsed& c = GetParam();
  const auto url = parse_url(c.input);
  ASSERT_TRUE(url.ok()) << c.input << ": " << url.error();
  EXPECT_EQ(url.value().scheme, c.scheme) << c.input;
  EXPECT_EQ(url.value().host, c.host) << c.input;
  EXPECT_EQ(url.value().port, c.port) << c.input;
  EXPECT_EQ(url.value().path, c.path) << c.input;
  EXPECT_EQ(url.value().query, c.query) << c.input;
  EXPECT_EQ(url.value().fragment, c.fragment) << c.input;
  EXPECT_EQ(url.value().text, c.text) << c.input;
}

constexpr std::nullopt_t kNoPort = std::nullopt;

// An escape of a letter, digit, "-", ".", "_" or "~" becomes the character;
// any other keeps its escape with upper-case digits; a byte that may not
// stand as it is gets escaped. The host is decoded instead.
INSTANTIATE_TEST_SUITE_P(
    PercentEscapes, GoodUrl,
    testing::Values(
        Parsed{"http://h/%41%7e%7E%2f%2F%20", "http", "h", kNoPort, "/A~~%2F%2F%20", "", "",
               "http://h/A~~%2F%2F%20"},
        Parsed{"http://h/%c3%a9%E9", "http", "h", kNoPort, "/%C3%A9%E9", "", "",
               "http://h/%C3%A9%E9"},
        Parsed{"http://h/?%41%7e%2f", "http", "h", kNoPort, "/", "A~%2F", "", "http://h/?A~%2F"},
        Parsed{"http://h/#%41%7e%2f", "http", "h", kNoPort, "/", "", "A~%2F", "http://h/#A~%2F"},
        Parsed{"http://h/a%00b", "http", "h", kNoPort, "/a%00b", "", "", "http://h/a%00b"},
        Parsed{"http://h/a b\t\x7f", "http", "h", kNoPort, "/a%20b%09%7F", "", "",
               "http://h/a%20b%09%7F"},
        Parsed{"http://h/\xc3\xa9?\xff", "http", "h", kNoPort, "/%C3%A9", "%FF", "",
               "http://h/%C3%A9?%FF"},
        Parsed{"http://h/\"<>{}|^`", "http", "h", kNoPort, "/\"<>{}|^`", "", "",
               "http://h/\"<>{}|^`"},
        Parsed{"http://ex%41mple.com/", "http", "exAmple.com", kNoPort, "/", "", "",
               "http://exAmple.com/"},
        Parsed{"http://ex%2fmple.com/", "http", "ex/mple.com", kNoPort, "/", "", "",
               "http://ex/mple.com/"},
        Parsed{"http://%20/", "http", " ", kNoPort, "/", "", "", "http:// /"},
        Parsed{"http://u%41%3a\xc3\xa9@h/", "http", "h", kNoPort, "/", "", "",
               "http://uA%3A%C3%A9@h/"}));

// Host names keep their case; an IP address is kept as written, an IPv6
// address without its brackets, its zone ("%25" in the URL) after a "%".
INSTANTIATE_TEST_SUITE_P(
    Hosts, GoodUrl,
    testing::Values(
        Parsed{"http://EXAMPLE.com/", "http", "EXAMPLE.com", kNoPort, "/", "", "",
               "http://EXAMPLE.com/"},
        Parsed{"http://1.2.3.4/", "http", "1.2.3.4", kNoPort, "/", "", "", "http://1.2.3.4/"},
        Parsed{"http://01.2.3.4/", "http", "01.2.3.4", kNoPort, "/", "", "", "http://01.2.3.4/"},
        Parsed{"http://1%2e2/", "http", "1.2", kNoPort, "/", "", "", "http://1.2/"},
        Parsed{"http://[::1]:8080/x", "http", "::1", 8080, "/x", "", "", "http://[::1]:8080/x"},
        Parsed{"http://[::FFFF:1.2.3.4]/", "http", "::FFFF:1.2.3.4", kNoPort, "/", "", "",
               "http://[::FFFF:1.2.3.4]/"},
        Parsed{"http://[1:2:3:4:5:6:7::]/", "http", "1:2:3:4:5:6:7::", kNoPort, "/", "", "",
               "http://[1:2:3:4:5:6:7::]/"},
        Parsed{"http://[fe80::1%25eth0]/", "http", "fe80::1%eth0", kNoPort, "/", "", "",
               "http://[fe80::1%eth0]/"},
        Parsed{"http://[fe80::1%25%41]:8/", "http", "fe80::1%A", 8, "/", "", "",
               "http://[fe80::1%A]:8/"},
        // A zone after an IPv4-form ending, or after "::", is not read back
        // as part of an address, so the brackets are not written.
        Parsed{"http://[::1.2.3.4%25x]/", "http", "::1.2.3.4%x", kNoPort, "/", "", "",
               "http://::1.2.3.4%x/"},
        Parsed{"http://[::%25x]/", "http", "::%x", kNoPort, "/", "", "", "http://::%x/"},
        Parsed{"http://[:]/", "http", ":", kNoPort, "/", "", "", "http://[:]/"},
        Parsed{"http://a%3Ab/", "http", "a:b", kNoPort, "/", "", "", "http://a:b/"},
        Parsed{"http://h;x/y", "http", "h;x", kNoPort, "/y", "", "", "http://h;x/y"}));

INSTANTIATE_TEST_SUITE_P(
    Ports, GoodUrl,
    testing::Values(Parsed{"http://h/", "http", "h", kNoPort, "/", "", "", "http://h/"},
                    Parsed{"http://h:/", "http", "h", kNoPort, "/", "", "", "http://h/"},
                    Parsed{"http://[::1]:/", "http", "::1", kNoPort, "/", "", "", "http://[::1]/"},
                    Parsed{"http://h:0/", "http", "h", 0, "/", "", "", "http://h:0/"},
                    Parsed{"http://h:65535/", "http", "h", 65535, "/", "", "", "http://h:65535/"},
                    Parsed{"http://h:0080/", "http", "h", 80, "/", "", "", "http://h:80/"},
                    Parsed{"http://:80/", "http", "", 80, "/", "", "", "http://:80/"}));

// Parts that are there but empty are written back; parts that are not there
// are not.
INSTANTIATE_TEST_SUITE_P(
    EmptyParts, GoodUrl,
    testing::Values(Parsed{"http://h?", "http", "h", kNoPort, "", "", "", "http://h?"},
                    Parsed{"http://h#", "http", "h", kNoPort, "", "", "", "http://h#"},
                    Parsed{"http://h/?#", "http", "h", kNoPort, "/", "", "", "http://h/?#"},
                    Parsed{"http://h", "http", "h", kNoPort, "", "", "", "http://h"},
                    Parsed{"http://", "http", "", kNoPort, "", "", "", "http://"},
                    Parsed{"http:", "http", "", kNoPort, "", "", "", "http:"},
                    Parsed{"http:///x", "http", "", kNoPort, "/x", "", "", "http:///x"},
                    Parsed{"file:///x", "file", "", kNoPort, "/x", "", "", "file:///x"},
                    Parsed{"file:/x", "file", "", kNoPort, "/x", "", "", "file:/x"},
                    Parsed{"http://@h/", "http", "h", kNoPort, "/", "", "", "http://@h/"},
                    Parsed{"http://u:p@h/", "http", "h", kNoPort, "/", "", "", "http://u:p@h/"},
                    Parsed{"http://a@b@c/", "http", "b@c", kNoPort, "/", "", "", "http://a@b@c/"},
                    Parsed{"http://h/a?b?c#d#e", "http", "h", kNoPort, "/a", "b?c", "d#e",
                           "http://h/a?b?c#d#e"},
                    Parsed{"mailto:A@B", "mailto", "", kNoPort, "A@B", "", "", "mailto:A@B"},
                    Parsed{"H+.-9:x", "h+.-9", "", kNoPort, "x", "", "", "h+.-9:x"}));

// Dot segments go, escaped dots too, and never climb above the root.
INSTANTIATE_TEST_SUITE_P(
    DotSegments, GoodUrl,
    testing::Values(
        Parsed{"http://h/a/./b/../c", "http", "h", kNoPort, "/a/c", "", "", "http://h/a/c"},
        Parsed{"http://h/a/b/..", "http", "h", kNoPort, "/a/", "", "", "http://h/a/"},
        Parsed{"http://h/a/b/.", "http", "h", kNoPort, "/a/b/", "", "", "http://h/a/b/"},
        Parsed{"http://h/../../x", "http", "h", kNoPort, "/x", "", "", "http://h/x"},
        Parsed{"http://h/a/%2E%2e/x", "http", "h", kNoPort, "/x", "", "", "http://h/x"},
        Parsed{"http://h/a%2fb/../c", "http", "h", kNoPort, "/c", "", "", "http://h/c"},
        Parsed{"http://h/..a/.b/", "http", "h", kNoPort, "/..a/.b/", "", "", "http://h/..a/.b/"},
        Parsed{"http://h/a//../b", "http", "h", kNoPort, "/a/b", "", "", "http://h/a/b"},
        Parsed{"ostrel:a/../b", "ostrel", "", kNoPort, "/b", "", "", "ostrel:/b"},
        Parsed{"ostrel:./x", "ostrel", "", kNoPort, "x", "", "", "ostrel:x"},
        Parsed{"ostrel:..", "ostrel", "", kNoPort, "", "", "", "ostrel:"},
        Parsed{"ostrel://h/.//x", "ostrel", "h", kNoPort, "//x", "", "", "ostrel://h//x"},
        Parsed{"ostrel://h/a/..?x/../y", "ostrel", "h", kNoPort, "/", "x/../y", "",
               "ostrel://h/?x/../y"}));

INSTANTIATE_TEST_SUITE_P(
    MalformedParts, BadUrl,
    testing::Values(
        // "%" without two hex digits, in every part.
        "http://h/%zz", "http://h/a?%zz", "http://h/a#%zz", "http://h/%4", "http://h/%",
        "http://%zz@h/", "http://[fe80::1%25%zz]/",
        // Bracketed hosts that are not IPv6 addresses.
        "http://[::1]x/", "http://[::1]]/", "http://[]/", "http://[1.2.3.4]/", "http://[v1.x]/",
        "http://[1::2::3]/", "http://[:1::]/", "http://[::1:]/", "http://[12345::]/",
        "http://[1:2:3:4:5:6:7:8:9]/", "http://[1:2:3:4:5:6::1.2.3.4]/", "http://[::01.2.3.4]/",
        "http://[::1.2.3.256]/", "http://[fe80::1%eth0]/", "http://[fe80::1%25]/",
        // Ports that are not numbers from 0 to 65535.
        "http://h:65536/", "http://h:+80/", "http://h:-1/", "http://h: 1/", "http://h:8a/",
        "http://h:8%30/", "http://a:b:c/", "http://[::1]:80:90/",
        // Hosts that decode to a NUL, to bytes that are not UTF-8, or to an
        // IP address.
        "http://a%00b/", "http://%FF.com/", "http://\xff/", "http://1%2e2.3.4/",
        "http://%31.2.3.4/", "http://%3A%3A1/",
        // Schemes that do not start with a letter.
        "1a:x", ":x", "+a:x"));

// A host name outside ASCII would have to be folded to its "xn--" form
// first; a web view hands such names over in that form already, so the
// others are refused, and no look-alike of the application's name can pass
// for it.
INSTANTIATE_TEST_SUITE_P(NamesOutsideAscii, BadUrl,
                         testing::Values("http://caf\xc3\xa9.com/", "http://%C3%A9.com/",
                                         "ostrel://localho\xc5\xbft/",
                                         "ostrel://\xef\xbd\x8cocalhost/"));

TEST(Url, WrittenFormParsesToItself) {
  for (const std::string_view input :
       {"HTTPS://u%41@Example.org:0443/a/./b/%7e?q=%2f#F", "http://[::1]:80/x?", "ostrel:a/../b",
        "http://h/a%20b#", "file:///x"}) {
    const auto once = parse_url(input);
    ASSERT_TRUE(once.ok()) << input;
    const auto twice = parse_url(once.value().text);
    ASSERT_TRUE(twice.ok()) << once.value().text;
    EXPECT_EQ(twice.value(), once.value()) << input;
  }
}

}  // namespace
}  // namespace ostrel::config
