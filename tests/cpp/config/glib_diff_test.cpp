// The URL parser, the wildcard matcher and the UTF-8 checks against GLib's
// on the same, larger, inputs: the Linux build's web view libraries read
// addresses and text GLib's way, so the two must not drift apart. Runs only
// where GLib is.
#include <glib.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <random>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "request_form.hpp"
#include "text_bytes.hpp"
#include "url.hpp"
#include "wildcard_pattern.hpp"

namespace ostrel::config {
namespace {

// Writes control bytes, bytes from 0x7f up and the backslash as \xHH, so failure messages stay
// printable and unambiguous; byte 0xC3 gives "\xC3" from kHex[0xC] and kHex[0x3], and a backslash
// gives "\x5C".
std::string shown(std::string_view text) {
  std::string out;
  for (const char c : text) {
    const auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || u >= 0x7f || c == '\\') {
      constexpr char kHex[] = "0123456789ABCDEF";
      out += "\\x";
      out += kHex[u >> 4];
      out += kHex[u & 0x0f];
    } else {
      out += c;
    }
  }
  return out;
}

// Collects what differs and reports the first few, so that one broken rule
// does not bury the output under every input it touches.
class Differences {
 public:
  // Keeps only the first 25 descriptions but counts every difference, so the final check fails on
  // the full total.
  void add(std::string what) {
    if (found_.size() < 25) found_.push_back(std::move(what));
    ++total_;
  }
  // Fails the current test once, with the kept descriptions appended one per line.
  void expect_none() const {
    std::string all;
    for (const auto& f : found_) all += "\n  " + f;
    EXPECT_EQ(total_, 0u) << "differences from GLib, the first ones:" << all;
  }

 private:
  std::vector<std::string> found_;
  std::size_t total_ = 0;
};

// ---- URLs -------------------------------------------------------------------

struct UriUnref {
  // unique_ptr deleter releasing a parsed address through GLib's reference count.
  void operator()(GUri* uri) const noexcept { g_uri_unref(uri); }
};
struct GFree {
  // unique_ptr deleter for strings GLib allocates.
  void operator()(char* text) const noexcept { g_free(text); }
};

// GLib's getters return null for absent parts; these become empty strings, as the Url fields hold
// them.
std::string text_or_empty(const char* s) { return s != nullptr ? s : ""; }

// GLib's reading of `text`, or nothing where it refuses. A path beginning
// with "//" without a host is refused too: GLib cannot write such a URL
// back (and says so with a critical warning).
std::optional<Url> glib_url(const std::string& text) {
  // G_URI_FLAGS_ENCODED keeps percent escapes in the parts instead of decoding them; a null result
  // means GLib refused the text.
  std::unique_ptr<GUri, UriUnref> uri(g_uri_parse(text.c_str(), G_URI_FLAGS_ENCODED, nullptr));
  if (!uri) return std::nullopt;
  const std::string path = text_or_empty(g_uri_get_path(uri.get()));
  if (g_uri_get_host(uri.get()) == nullptr && path.starts_with("//")) return std::nullopt;
  Url url;
  url.scheme = text_or_empty(g_uri_get_scheme(uri.get()));
  url.host = text_or_empty(g_uri_get_host(uri.get()));
  // -1 is GLib's value for no port; any other value is stored.
  if (const int port = g_uri_get_port(uri.get()); port != -1) url.port = port;
  url.path = path;
  url.query = text_or_empty(g_uri_get_query(uri.get()));
  url.fragment = text_or_empty(g_uri_get_fragment(uri.get()));
  // The text field is GLib's own rewriting of the address, copied out before g_free releases it.
  const std::unique_ptr<char, GFree> written(g_uri_to_string(uri.get()));
  url.text = text_or_empty(written.get());
  return url;
}

// Whether GLib turned a host name outside ASCII into its "xn--" form: the
// one thing our parser refuses instead. Found from GLib's own split of the
// address, the host left as written, then decoded.
bool has_non_ascii_name(const std::string& text) {
  char* raw_host = nullptr;
  // G_URI_FLAGS_NON_DNS keeps the host as written instead of converting it; a failed split means
  // there is no such host to examine.
  if (!g_uri_split(text.c_str(), static_cast<GUriFlags>(G_URI_FLAGS_ENCODED | G_URI_FLAGS_NON_DNS),
                   nullptr, nullptr, &raw_host, nullptr, nullptr, nullptr, nullptr, nullptr)) {
    return false;
  }
  const std::unique_ptr<char, GFree> host(raw_host);
  // No host, or a bracketed address, cannot be a name outside ASCII.
  if (!host || host.get()[0] == '[') return false;
  const std::unique_ptr<char, GFree> decoded(g_uri_unescape_string(host.get(), nullptr));
  if (!decoded) return false;
  // After unescaping, any byte from 0x80 up marks a name outside ASCII.
  for (const char* p = decoded.get(); *p != '\0'; ++p) {
    if (static_cast<unsigned char>(*p) >= 0x80) return true;
  }
  return false;
}

// Puts every field of a Url on one line for messages, each text part through shown.
std::string describe(const Url& url) {
  return "scheme=" + shown(url.scheme) + " host=" + shown(url.host) +
         " port=" + (url.port ? std::to_string(*url.port) : "none") + " path=" + shown(url.path) +
         " query=" + shown(url.query) + " fragment=" + shown(url.fragment) +
         " text=" + shown(url.text);
}

// Both refusing counts as agreement. Where only ours refuses, the one tolerated case is a host
// name outside ASCII refused with a description mentioning "outside ASCII"; in every other case
// the whole Url, rewritten text included, must equal GLib's.
void compare_url(const std::string& text, Differences& differences) {
  const auto theirs = glib_url(text);
  const auto ours = parse_url(text);
  // Two rules of our own besides agreement: an accepted address always has a scheme, and a refusal
  // always has a description.
  if (ours.ok() && ours.value().scheme.empty()) differences.add(shown(text) + ": no scheme");
  if (!ours.ok() && ours.error().empty()) differences.add(shown(text) + ": empty description");
  if (!theirs) {
    if (ours.ok())
      differences.add(shown(text) + ": GLib refuses, ours gives " + describe(ours.value()));
    return;
  }
  if (!ours.ok()) {
    if (!has_non_ascii_name(text) || ours.error().find("outside ASCII") == std::string::npos) {
      differences.add(shown(text) + ": GLib gives " + describe(*theirs) +
                      ", ours refuses: " + ours.error());
    }
    return;
  }
  // Url's != covers every field at once, so describe prints both sides in full to show which
  // differs.
  if (ours.value() != *theirs) {
    differences.add(shown(text) + ": GLib gives " + describe(*theirs) + ", ours " +
                    describe(ours.value()));
  }
}

// Every case the parser's rules turn on, written out.
constexpr std::string_view kUrls[] = {
    "http://localhost:3000",
    "HTTPS://example.org/a%20b/c?x=1#frag",
    "ostrel://localhost/",
    "http://ostrel.localhost/index.html",
    "OSTREL://LOCALHOST/",
    "http://%zz/",
    "http://h/%zz",
    "http://h/a?%zz",
    "http://h/a#%zz",
    "http://h/%4",
    "http://h/%",
    "http://h/%41%7e%7E%2f%2F%20",
    "http://h/?%41%7e%2f",
    "http://h/#%41%7e%2f",
    "http://ex%41mple.com/",
    "http://ex%2fmple.com/",
    "http://EXAMPLE.com/",
    "http://%FF.com/",
    "http://a%00b/",
    "http://h/a%00b",
    "http://1%2e2.3.4/",
    "http://1.2.3.4/",
    "http://01.2.3.4/",
    "http://[::1]/",
    "http://[::1]:8080/x",
    "http://[::1",
    "http://[::1]x/",
    "http://[::1]:/",
    "http://[fe80::1%25eth0]/",
    "http://[fe80::1%eth0]/",
    "http://[fe80::1%25]/",
    "http://[fe80::1%25%41]/",
    "http://[fe80::1%25%2f]/",
    "http://[fe80::1%25%00]/",
    "http://[1.2.3.4]/",
    "http://[v1.x]/",
    "http://[::FFFF:1.2.3.4]/",
    "http://[]/",
    "http://h:/",
    "http://h:0/",
    "http://h:65535/",
    "http://h:65536/",
    "http://h:0080/",
    "http://h:+80/",
    "http://h:8a/",
    "http://h:99999999999999999999999/",
    "http://h",
    "http://",
    "http:",
    "file:///x",
    "file://",
    "file:/x",
    "http://h?",
    "http://h#",
    "http://h/?#",
    "http://u@h/",
    "http://u:p@h/",
    "http://u;a=b@h/",
    "http://%zz@h/",
    "http://u%41@h/",
    "http://@h/",
    "http://h;x/y",
    "http://h/a/./b/../c",
    "http://h/a/b/..",
    "http://h/a/b/.",
    "http://h/..",
    "http://h/../../x",
    "mailto:A@B",
    "urn:x:y",
    "ostrel:/.//x",
    "ostrel:/a/..//x",
    "ostrel://h/.//x",
    "ostrel:a/../b",
    "ostrel:./x",
    "a+b-c.d:x",
    "1a:x",
    ":x",
    "http://h/a b",
    "http://h a/",
    "http://h/\x7f",
    "http://h/\xc3\xa9",
    "http://h/\xff",
    "http://h/?\xff",
    "http://\xff/",
    "http://h/\"<>{}|\\^`",
    "http://h/a?b?c#d#e",
    "http://h/a#b?c",
    "http://h\n/",
    "http://h/\t",
    "http://a@b@c/",
    "http://a:b:c/",
    "http://h:1:2/",
    "http://[::1]:80:90/",
    "http://[::1]]/",
    "http://u@[::1]:80/",
    "http://[::1]@h/",
    "http://h:80@x/",
    "http://u\xc3\xa9@h/",
    "http://u\x01@h/",
    "http://u%7e%3a%3A@h/",
    "http://%20/",
    "http://%00/",
    "http://\x01/",
    "http:///x",
    "http://:80/",
    "http://:/",
    "http://h/%2e%2e/x",
    "http://h/a/%2E%2e/x",
    "http://h/a/.%2e/x",
    "http://h/%2e/x",
    "http://h/a%2fb/../c",
    "ostrel:/%2e/%2fx",
    "ostrel:%2e%2e/x",
    "http://h/a/./../b",
    "http://h/./",
    "http://h/.",
    "h:..",
    "h:.",
    "h:/a/.b/..c/",
    "h:a/..",
    "h:../a",
    "h:/a//../b",
    "h:/a/b/c/./../../g",
    "h:mid/content=5/../6",
    "h:/..a/b",
    "h:/a/..",
    "h:/a/b/..",
    "h:..a",
    "h:.a/..",
    "h:/a/./",
    "h:a/./b/.",
    "h:/a/b/../../..",
    "h://h/../..",
    "h://h..",
    "h:?x",
    "h:#x",
    "h:",
    "H+.-9:x",
    "a-:x",
    "h://%41%42/",
    "h://a%2Eb/",
    "h://xn--caf-dma.com/",
    "h://caf\xc3\xa9.com/",
    "h://CAF\xc3\xa9.com/",
    "h://%C3%A9.com/",
    "h://XN--caf\xc3\xa9.com/",
    "h://\xee\x80\x80/",
    "h://\xc2\xa0\xc3\xa9/",
    "h://\xef\xbc\xa1\xef\xbc\xa2.com/",
    "h://\xc2\xad/",
    "h://\xe3\x80\x82/",
    "h://a\xcc\x81/",
    "http://[::1/]:80",
    "http://[::1]/]",
    "http://[::1?]",
    "http://h/@x",
    "http://h?@x",
    "http://u@h?@x",
    "http://[fe80::1%25%FF]/",
    "http://[fe80::1%25\xff]/",
    "http://[fe80::1%25%zz]/",
    "http://[fe80::1%25%2]/",
    "http://[fe80::1%25 x]/",
    "http://[fe80::1%25a%25b]/",
    "http://[fe80::1%25a%b]/",
    "http://[fe80::1%2]/",
    "http://[fe80::1%255]/",
    "http://[::1%25x]:8/",
    "http://a%3Ab/",
    "http://%3A%3A1/",
    "http://1%3A%3A/",
    "http://%31.2.3.4/",
    "http://h:00000000000000000000080/",
    "http://h:65535x/",
    "http://h:-1/",
    "http://h: 1/",
    "http://[1::2::3]/",
    "http://[:::]/",
    "http://[::]/",
    "http://[1:2:3:4:5:6:7:8]/",
    "http://[1:2:3:4:5:6:7:8:9]/",
    "http://[1:2:3:4:5:6:7::]/",
    "http://[::1:2:3:4:5:6:7]/",
    "http://[1:2:3:4:5:6:1.2.3.4]/",
    "http://[1:2:3:4:5:1.2.3.4]/",
    "http://[::1.2.3.4]/",
    "http://[1::1.2.3.4]/",
    "http://[::01.2.3.4]/",
    "http://[::1.2.3.256]/",
    "http://[12345::]/",
    "http://[:1::]/",
    "http://[1:]/",
    "http://[1::]/",
    "http://[::1:]/",
    "http://[ABCD::EF]/",
    "http://[abcd::ef]/",
    "http://[::1.2.3]/",
    "http://[::1.2.3.4.5]/",
    "http://[::1.2.3.4:1]/",
    "http://[1:2:3:4:5:6:7:1.2.3.4]/",
    "http://[1:2:3:4:5:6::1.2.3.4]/",
    "http://[1:2:3:4:5::1.2.3.4]/",
    "http://[::ffff:1.2.3.04]/",
    "http://[::ffff:1.2.3.0]/",
    "http://[::ffff:001.2.3.4]/",
    "http://1.2.3/",
    "http://1.2.3.4.5/",
    "http://1.2.3.256/",
    "http://0.0.0.0/",
    "http://00.0.0.0/",
    "http://1%2e2/",
    "http://1.2.3.4%2f/",
    "http://[fe80::1%25a]b]/",
    "http://[fe80::1%25a]:80]/",
    "http://[fe80::1%25a]:80/",
    "http://[fe80::1%25:]:80/",
    "http://[fe80::1%25a:b]/",
    "http://[::1]:80]/",
    "http://[::%25x]/",
    "http://[1::%25x]/",
    "http://[::1.2.3.4%25x]/",
    "http://[1:2:3:4:5:6:7:8%25x]/",
    "http://[1:2:3:4:5:6:7::%25x]/",
    "http://[",
    "http://[]",
    "http://]/",
    "http://a]:80/",
    "http://x[::1]/",
    "http://h:8%30/",
    "http://h/\n\r\x1f !~\x7f\x80",
    "http://h/%7E%7e%2D%2E%5F%30%39%61%41%5A%7A%60",
    "http://h/%2E%2E",
    "http://1.2.3.4%25x/",
    "http://%3A%3A1%25x/",
    "http://h/%c3%a9%E9",
};

// All addresses run before the differences are reported, so one failing entry does not hide the
// rest.
TEST(AgainstGlib, WrittenOutUrls) {
  Differences differences;
  for (const auto text : kUrls) compare_url(std::string(text), differences);
  differences.expect_none();
}

TEST(AgainstGlib, EveryByteInEveryPartOfAUrl) {
  Differences differences;
  // b starts at 1: glib_url hands GLib text.c_str(), where a zero byte would end the text early
  // and the two parsers would read different inputs.
  for (int b = 1; b < 256; ++b) {
    const std::string c(1, static_cast<char>(b));
    // Each byte in sixteen positions: path, query, fragment, host, user, scheme, port, bracketed
    // address and zone, and beside dots in path segments.
    for (const std::string& text :
         {"http://h/" + c, "http://h/a" + c + "b", "http://h?" + c, "http://h#" + c,
          "http://" + c + "/", "http://a" + c + "b/", "http://u" + c + "@h/", "s" + c + ":x",
          c + "s:x", "http://h:" + c + "/", "http://h:8" + c + "/", "http://[::1" + c + "]/",
          "http://[::1]" + c + "/", "http://[fe80::1%25" + c + "]/", "h:/a/." + c + "/b",
          "h:/a/" + c + "./b"}) {
      compare_url(text, differences);
    }
  }
  differences.expect_none();
}

TEST(AgainstGlib, EveryPercentEscapeInEveryPart) {
  Differences differences;
  // 27 characters: the hex digits in both cases plus "g", "G", "%", "/" and space, so many pairs
  // are malformed escapes; 729 escapes in 12 forms make 8748 addresses.
  const std::string digits = "0123456789abcdefABCDEFgG%/ ";
  for (const char high : digits) {
    for (const char low : digits) {
      const std::string escape = std::string("%") + high + low;
      for (const std::string& text :
           {"http://h/" + escape, "http://h/x" + escape + "y", "http://h?" + escape,
            "http://h#" + escape, "http://" + escape + "/", "http://x" + escape + "y/",
            "http://" + escape + "@h/", "http://[fe80::1%25" + escape + "]/",
            "http://[fe80::1" + escape + "]/", "http://h/a/" + escape + escape + "/b",
            "http://1.2.3" + escape + "4/", "http://h/" + escape.substr(0, 2)}) {
        compare_url(text, differences);
      }
    }
  }
  differences.expect_none();
}

// Random addresses put together from the pieces the rules turn on.
TEST(AgainstGlib, RandomUrlsFromSignificantPieces) {
  static constexpr std::array<std::string_view, 40> kPieces = {
      "http:",    "s:",   "//",    "/",   ":",       "@",   "[",   "]",      "?", "#",
      "%",        "%2e",  "%25",   "%41", "%zz",     "%3A", "%00", "%C3%A9", ".", "..",
      "./",       "../",  "a",     "A",   "1",       "0",   "f",   "::",     ";", " ",
      "\xc3\xa9", "\xff", "65536", "80",  "1.2.3.4", "x",   "%2F", "~",      "+", "\t"};
  std::mt19937 random(20240611);
  std::uniform_int_distribution<std::size_t> piece(0, kPieces.size() - 1);
  std::uniform_int_distribution<int> length(0, 12);
  Differences differences;
  for (int i = 0; i < 200000; ++i) {
    std::string text = i % 2 == 0 ? "http://" : "";
    for (int n = length(random); n > 0; --n) text += kPieces[piece(random)];
    compare_url(text, differences);
  }
  differences.expect_none();
}

// Random bracketed hosts: the IPv6 address rules and the zone.
TEST(AgainstGlib, RandomIpv6Literals) {
  static constexpr std::array<std::string_view, 18> kPieces = {
      "0",   "1",   "ff", "FFFF", "12345", ":", "::", ".",    "1.2.3.4",
      "255", "256", "01", "%25",  "%",     "x", "]",  "%25x", "g"};
  // The same for bracket contents of 1 to 14 pieces; every eighth address is also tried with a
  // port and a path, to cover the text after "]".
  std::mt19937 random(77);
  std::uniform_int_distribution<std::size_t> piece(0, kPieces.size() - 1);
  std::uniform_int_distribution<int> length(1, 14);
  Differences differences;
  for (int i = 0; i < 300000; ++i) {
    std::string address;
    for (int n = length(random); n > 0; --n) address += kPieces[piece(random)];
    compare_url("http://[" + address + "]/", differences);
    if (i % 8 == 0) compare_url("http://[" + address + "]:8/p", differences);
  }
  differences.expect_none();
}

// Every dot-segment path of up to five segments over a few segment forms.
TEST(AgainstGlib, DotSegmentPaths) {
  static constexpr std::array<std::string_view, 6> kSegments = {"", ".", "..", "a", "%2e", ".a"};
  Differences differences;
  // Each depth appends one of six segments with or without a trailing slash, so the paths grow
  // twelvefold: 12, 144, 1728, 20736 and 248832 at depth five.
  std::vector<std::string> paths = {""};
  for (int depth = 0; depth < 5; ++depth) {
    std::vector<std::string> longer;
    for (const auto& path : paths) {
      for (const auto segment : kSegments) {
        longer.push_back(path + std::string(segment));
        longer.push_back(path + std::string(segment) + "/");
      }
    }
    paths = std::move(longer);
    // Each path is tried relative, absolute and under host x, about 814000 comparisons across all
    // depths.
    for (const auto& path : paths) {
      compare_url("h:" + path, differences);
      compare_url("h:/" + path, differences);
      compare_url("h://x/" + path, differences);
    }
  }
  differences.expect_none();
}

// ---- wildcard patterns --------------------------------------------------------

struct SpecFree {
  void operator()(GPatternSpec* spec) const noexcept { g_pattern_spec_free(spec); }
};

// Every concatenation of 0 to longest pieces, shortest first from the empty string; six pieces up
// to four give 1555 strings, five pieces give 781.
std::vector<std::string> strings_over(std::span<const std::string_view> alphabet, int longest) {
  std::vector<std::string> all = {""};
  std::vector<std::string> last = {""};
  for (int length = 1; length <= longest; ++length) {
    std::vector<std::string> next;
    for (const auto& s : last) {
      for (const auto piece : alphabet) next.push_back(s + std::string(piece));
    }
    all.insert(all.end(), next.begin(), next.end());
    last = std::move(next);
  }
  return all;
}

TEST(AgainstGlib, EveryShortPatternAgainstEveryShortText) {
  // One- to four-byte characters, so that "?" must take whole characters.
  static constexpr std::array<std::string_view, 6> kPatternPieces = {
      "a", "*", "?", "\xc3\xa9", "\xf0\x9f\x98\x80", "b"};
  static constexpr std::array<std::string_view, 5> kTextPieces = {"a", "b", "\xc3\xa9",
                                                                  "\xe2\x82\xac", "*"};
  // Every pattern is built from valid UTF-8, so each must compile; ASSERT stops the test at the
  // first that does not.
  const auto patterns = strings_over(kPatternPieces, 4);
  const auto texts = strings_over(kTextPieces, 4);
  Differences differences;
  for (const auto& pattern : patterns) {
    // GLib's compiled spec is freed through SpecFree at the end of each pattern's loop.
    const std::unique_ptr<GPatternSpec, SpecFree> spec(g_pattern_spec_new(pattern.c_str()));
    const auto ours = WildcardPattern::compile(pattern);
    ASSERT_TRUE(ours.ok()) << shown(pattern);
    for (const auto& text : texts) {
      // A text piece "*" checks that a star in the text is matched like any other character.
      const bool theirs = g_pattern_spec_match_string(spec.get(), text.c_str()) != 0;
      if (ours.value().matches(text) != theirs) {
        differences.add(shown(pattern) + " ~ " + shown(text) + ": GLib " +
                        (theirs ? "matches" : "does not match"));
      }
    }
  }
  differences.expect_none();
}

// ---- UTF-8 --------------------------------------------------------------------

// What GLib's check says about `text`: where it stops, or nothing when all
// of it is valid.
std::optional<std::size_t> glib_invalid_at(std::string_view text) {
  const char* end = nullptr;
  // end is set at the first byte GLib rejects; its offset from text.data() is the length of the
  // valid prefix, the unit utf8_valid_prefix returns.
  if (g_utf8_validate(text.data(), static_cast<gssize>(text.size()), &end)) return std::nullopt;
  return static_cast<std::size_t>(end - text.data());
}

// Checks three consumers of the same text against GLib's verdict; any disagreement is added to
// differences rather than failing at once.
void compare_utf8(const std::string& text, Differences& differences) {
  const auto theirs = glib_invalid_at(text);
  // utf8_valid_prefix must stop where GLib does, or at the text's end when GLib accepts it all.
  const std::size_t ours = utf8_valid_prefix(text);
  if (ours != theirs.value_or(text.size())) {
    differences.add(shown(text) + ": GLib stops at " +
                    (theirs ? std::to_string(*theirs) : std::string("the end")) + ", ours at " +
                    std::to_string(ours));
  }
  // Compiling succeeds just when GLib accepts the whole text, and a refusal must name the same
  // offset as "at byte N".
  const auto pattern = WildcardPattern::compile(text);
  if (pattern.ok() != !theirs) differences.add(shown(text) + ": the pattern disagrees");
  if (theirs && !pattern.ok() &&
      pattern.error().find("at byte " + std::to_string(*theirs)) == std::string::npos) {
    differences.add(shown(text) + ": pattern error " + pattern.error());
  }
  // The view is built with length 3 so the NUL is among the searched characters; a view made from
  // the literal alone would end before it.
  const bool header_fine = text.find_first_of(std::string_view("\r\n\0", 3)) == std::string::npos;
  // A header value is readable just when the text is valid and holds no CR, LF or NUL.
  if (platform::readable_header_value(text) != (!theirs && header_fine)) {
    differences.add(shown(text) + ": the header value check disagrees");
  }
}

// Every one- and two-byte text, and every lead byte with each second byte
// followed by the bytes at the edges of the continuation range.
TEST(AgainstGlib, Utf8Sequences) {
  static constexpr std::array<unsigned char, 8> kEdges = {0x00, 0x41, 0x7f, 0x80,
                                                          0x8f, 0x90, 0xbf, 0xc0};
  Differences differences;
  // For each lead byte: alone, with every second byte, that pair after "ab" to shift the offsets,
  // then with third and fourth bytes from kEdges and a trailing "z"; 74 texts per pair, about 4.8
  // million in all.
  for (int first = 0; first < 256; ++first) {
    compare_utf8(std::string(1, static_cast<char>(first)), differences);
    for (int second = 0; second < 256; ++second) {
      const std::string two = {static_cast<char>(first), static_cast<char>(second)};
      compare_utf8(two, differences);
      compare_utf8("ab" + two, differences);
      for (const unsigned char third : kEdges) {
        compare_utf8(two + static_cast<char>(third), differences);
        for (const unsigned char fourth : kEdges) {
          compare_utf8(two + static_cast<char>(third) + static_cast<char>(fourth) + "z",
                       differences);
        }
      }
    }
  }
  differences.expect_none();
}

// Every character from U+0000 to U+10FFFF (surrogate halves included) in
// its own encoding, alone and between ASCII letters.
TEST(AgainstGlib, EveryCodePoint) {
  Differences differences;
  // Encodes by range: under 0x80 one byte, under 0x800 two, under 0x10000 three, otherwise four;
  // 0xE9 gives 0xC0 | 0x3 = 0xC3, then 0x80 | 0x29 = 0xA9.
  for (std::uint32_t code = 0; code <= 0x10ffff; ++code) {
    std::string text;
    if (code < 0x80) {
      text = {static_cast<char>(code)};
    } else if (code < 0x800) {
      text = {static_cast<char>(0xc0 | (code >> 6)), static_cast<char>(0x80 | (code & 0x3f))};
    } else if (code < 0x10000) {
      text = {static_cast<char>(0xe0 | (code >> 12)),
              static_cast<char>(0x80 | ((code >> 6) & 0x3f)),
              static_cast<char>(0x80 | (code & 0x3f))};
    } else {
      text = {
          static_cast<char>(0xf0 | (code >> 18)), static_cast<char>(0x80 | ((code >> 12) & 0x3f)),
          static_cast<char>(0x80 | ((code >> 6) & 0x3f)), static_cast<char>(0x80 | (code & 0x3f))};
    }
    // With "x" before it, a rejected character makes every check stop at offset 1, and an accepted
    // one must be followed by an accepted "y".
    compare_utf8("x" + text + "y", differences);
  }
  differences.expect_none();
}

}  // namespace
}  // namespace ostrel::config
