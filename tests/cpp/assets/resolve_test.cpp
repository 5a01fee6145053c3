/*
 * Tests how a request path becomes an embedded asset. make_asset_key turns a path into a table key
 * by normalising separators, percent_decode turns escapes into bytes and then into valid UTF-8,
 * and resolve_asset looks the key up and falls back to a document when the file is absent. Most
 * resolve cases compare the answered bytes with the same file read from the fixture directory on
 * disk, so the embedded table and that export must agree. The last two tests cover HTML repaired
 * to valid UTF-8 and the narrow conditions under which resolution fails.
 */
#include "serve/resolve.hpp"

#include <gtest/gtest.h>

#include "embed.hpp"
#include "fixture_assets.hpp"
#include "test_support.hpp"

namespace ostrel::serve {
namespace {

using assets::testing::bytes_of;
using assets::testing::read_disk_file;
using assets::testing::text_of;

// Comes from the build as a macro; every expected body is read from this directory, so it must be
// the export the fixture table was embedded from.
const std::filesystem::path kFixture = OSTREL_FIXTURE_DIR;

// Each parameter is an input path and the exact key expected for it.
class MakeAssetKey
    : public ::testing::TestWithParam<std::pair<std::string_view, std::string_view>> {};

// Only separators and "." segments change: backslashes become slashes, repeated and trailing
// slashes collapse, "." segments drop and a leading slash is added, so "\\assets\\\\geo.json\\"
// gives "/assets/geo.json" and both "" and "." give "/". Segments such as "..", "...", ".png" and
// drive prefixes like "C:" stay in the key exactly as written.
TEST_P(MakeAssetKey, NormalisesSeparatorsOnly) {
  EXPECT_EQ(make_asset_key(GetParam().first), GetParam().second) << GetParam().first;
}

INSTANTIATE_TEST_SUITE_P(
    Keys, MakeAssetKey,
    ::testing::Values(
        std::pair{"index.html", "/index.html"}, std::pair{"/index.html", "/index.html"},
        std::pair{"", "/"}, std::pair{"/", "/"}, std::pair{"//", "/"}, std::pair{".", "/"},
        std::pair{"./a/./b", "/a/b"}, std::pair{"assets//geo.json", "/assets/geo.json"},
        std::pair{"assets\\geo.json", "/assets/geo.json"},
        std::pair{"\\assets\\\\geo.json\\", "/assets/geo.json"}, std::pair{"a/b/", "/a/b"},
        std::pair{"../index.html", "/../index.html"},
        std::pair{"assets/../index.html", "/assets/../index.html"}, std::pair{"...", "/..."},
        std::pair{".png", "/.png"}, std::pair{"C:", "/C:"},
        std::pair{"C:/Windows/win.ini", "/C:/Windows/win.ini"}, std::pair{"c:\\x", "/c:/x"},
        std::pair{"C:x", "/C:x"}, std::pair{"a/C:", "/a/C:"}, std::pair{"1:/x", "/1:/x"}));

class PercentDecode
    : public ::testing::TestWithParam<std::pair<std::string_view, std::string_view>> {};

// Escapes are decoded to bytes first and UTF-8 is checked only afterwards. An incomplete or
// non-hex escape ("%", "%4", "%zz") is kept literally, "+" stays "+", and "%%41" keeps the first
// "%" and decodes the second escape to give "%A". Invalid decoded bytes become replacement
// characters: "%C0%AF" gives two, the three bytes "%ED%A0%80" give three, the unfinished
// "%F0%9F%98" gives one, and "%00" gives a real NUL byte.
TEST_P(PercentDecode, BytesThenUtf8WithReplacement) {
  EXPECT_EQ(percent_decode(GetParam().first), GetParam().second) << GetParam().first;
}

INSTANTIATE_TEST_SUITE_P(
    Sequences, PercentDecode,
    ::testing::Values(std::pair{"/assets%2Fgeo.json", "/assets/geo.json"}, std::pair{"%2f", "/"},
                      std::pair{"%5C", "\\"}, std::pair{"%41%62", "Ab"}, std::pair{"a+b", "a+b"},
                      std::pair{"%", "%"}, std::pair{"%4", "%4"}, std::pair{"%zz", "%zz"},
                      std::pair{"%%41", "%A"}, std::pair{"%E1%80%80", "\xE1\x80\x80"},
                      std::pair{"\xE1\x80\x80", "\xE1\x80\x80"}, std::pair{"%FF", "\xEF\xBF\xBD"},
                      std::pair{"%C3", "\xEF\xBF\xBD"}, std::pair{"%E1%80x", "\xEF\xBF\xBDx"},
                      std::pair{"%C0%AF", "\xEF\xBF\xBD\xEF\xBF\xBD"},
                      std::pair{"%ED%A0%80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
                      std::pair{"%F4%90%80%80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
                      std::pair{"%F0%9F%98", "\xEF\xBF\xBD"},
                      std::pair{"%F0%9F%98%80", "\xF0\x9F\x98\x80"},
                      std::pair{"%00", std::string_view("\0", 1)}));

// One resolve case: the requested path, the fixture file whose bytes on disk the answer must
// equal, and the expected MIME type.
struct Resolution {
  std::string_view path;
  std::string_view file;  // fixture file whose bytes are answered
  std::string_view mime;

  // gtest uses this hook to print a parameter, so a failing case is labelled by its path alone.
  friend void PrintTo(const Resolution& r, std::ostream* os) { *os << '"' << r.path << '"'; }
};

class ResolveAsset : public ::testing::TestWithParam<Resolution> {};

// The table is rebuilt for each case; a ResolveFailure stops the case at the ASSERT, and no
// fixture answer may carry a policy header.
TEST_P(ResolveAsset, FindsTheFileOrTheDocument) {
  const assets::AssetTable table = assets::fixture::embedded_asset_table();
  auto result = resolve_asset(table, GetParam().path);
  auto* asset = std::get_if<ResolvedAsset>(&result);
  ASSERT_NE(asset, nullptr) << GetParam().path;
  EXPECT_EQ(asset->bytes, read_disk_file(kFixture / GetParam().file)) << GetParam().path;
  EXPECT_EQ(asset->mime_type, GetParam().mime) << GetParam().path;
  EXPECT_FALSE(asset->policy_header.has_value());
}

// A miss falls back to a document instead of failing: unknown names, wrong case and bare
// directories get index.html, "/404" and "/_not-found" get 404.html, and "/docs" finds
// docs/index.html. The MIME type follows the requested path even on fallback, so "/missing.svg"
// answers index.html as image/svg+xml. Escaped "%2F", "%2f" and "%5C" act as separators, while
// keys keeping "..", a drive prefix, a replacement character or a NUL find no file.
INSTANTIATE_TEST_SUITE_P(
    Paths, ResolveAsset,
    ::testing::Values(
        Resolution{"/", "index.html", "text/html"}, Resolution{"", "index.html", "text/html"},
        Resolution{"/index.html", "index.html", "text/html"},
        Resolution{"/index", "index.html", "text/html"},
        Resolution{"/assets/geo.json", "assets/geo.json", "application/json"},
        Resolution{"/assets%2Fgeo.json", "assets/geo.json", "application/json"},
        Resolution{"/assets%2fgeo.json", "assets/geo.json", "application/json"},
        Resolution{"/assets%5Cgeo.json", "assets/geo.json", "application/json"},
        Resolution{"/assets\\geo.json", "assets/geo.json", "application/json"},
        Resolution{"//assets//geo.json", "assets/geo.json", "application/json"},
        Resolution{"/assets/./geo.json", "assets/geo.json", "application/json"},
        Resolution{"/assets/geo.json/", "assets/geo.json", "application/json"},
        // Only one trailing "/" is dropped: the key still finds the file, but
        // the type follows the looked-up path "assets/geo.json/".
        Resolution{"/assets/geo.json//", "assets/geo.json", "text/html"},
        Resolution{"/assets/missing.json", "index.html", "text/html"},
        Resolution{"/assets/GEO.json", "index.html", "text/html"},
        Resolution{"/assets/", "index.html", "text/html"},
        Resolution{"/404", "404.html", "text/html"},
        Resolution{"/_not-found", "404.html", "text/html"},
        Resolution{"/docs", "docs/index.html", "text/html"},
        Resolution{"/docs/", "docs/index.html", "text/html"},
        Resolution{"/missing.svg", "index.html", "image/svg+xml"},
        Resolution{"/file.svg", "file.svg", "image/svg+xml"},
        Resolution{"/favicon.ico", "favicon.ico", "image/vnd.microsoft.icon"},
        Resolution{"/assets/images/.png", "assets/images/icon.png", "image/png"},
        Resolution{"/assets/images/icon.png", "assets/images/icon.png", "image/png"},
        Resolution{"/assets/fonts/Label.ttf", "assets/fonts/Label.ttf", "application/font-sfnt"},
        Resolution{"/_next/static/chunks/app.js", "_next/static/chunks/app.js", "text/javascript"},
        Resolution{"/index.txt", "index.txt", "text/plain"},
        Resolution{"/empty.txt", "empty.txt", "text/plain"},
        Resolution{"/.well-hidden", ".well-hidden", "text/html"},
        Resolution{"/%FF.json", "index.html", "text/html"},
        Resolution{"/assets/../index.html", "index.html", "text/html"},
        Resolution{"/../assets/geo.json", "index.html", "text/html"},
        Resolution{"/C:/assets/geo.json", "index.html", "text/html"},
        Resolution{"/c:%5Cassets%5Cgeo.json", "index.html", "text/html"},
        Resolution{"/%00", "index.html", "text/html"}));

// broken.html in the fixture holds invalid UTF-8; the expected body shows two bad sequences each
// replaced by the replacement character.
TEST(ResolveAsset, HtmlIsAnsweredAsValidUtf8) {
  const assets::AssetTable table = assets::fixture::embedded_asset_table();
  auto result = resolve_asset(table, "/broken.html");
  const auto& asset = std::get<ResolvedAsset>(result);
  EXPECT_EQ(text_of(asset.bytes), "<!DOCTYPE html><p>caf\xEF\xBF\xBD \xEF\xBF\xBD</p>\n");
  EXPECT_EQ(asset.mime_type, "text/html");
  // The same bytes under another extension would pass unchanged: only keys
  // ending in ".html" are checked.
  EXPECT_EQ(sanitize_utf8("\xE1\x80\x80 ok"), "\xE1\x80\x80 ok");
}

// Resolution fails only when the fallback document itself cannot be used. Here /index.html holds
// bytes that were never compressed, so every miss fails, while the well-formed entry beside it
// still resolves, and an empty table fails as well.
TEST(ResolveAsset, FailsOnlyWithoutTheDocument) {
  const assets::testing::OwnedTable owned({{"/assets/geo.json", assets::testing::brotli("[]")},
                                           {"/index.html", bytes_of("a damaged stream")}});
  const assets::AssetTable table = owned.table();
  EXPECT_EQ(text_of(std::get<ResolvedAsset>(resolve_asset(table, "/assets/geo.json")).bytes), "[]");
  // The message names the decoded key without its leading slash: "/a%2Fb/" becomes "a/b", "%FF"
  // becomes a replacement character, and "/" asks for index.html.
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"/", "asset not found: index.html"},
      {"/missing", "asset not found: missing"},
      {"/a%2Fb/", "asset not found: a/b"},
      {"/%FF", "asset not found: \xEF\xBF\xBD"},
  };
  for (const auto& [path, message] : cases) {
    auto result = resolve_asset(table, path);
    const auto* failure = std::get_if<ResolveFailure>(&result);
    ASSERT_NE(failure, nullptr) << path;
    EXPECT_EQ(failure->message, message) << path;
  }
  EXPECT_TRUE(std::holds_alternative<ResolveFailure>(resolve_asset(assets::AssetTable(), "/")));
}

}  // namespace
}  // namespace ostrel::serve
