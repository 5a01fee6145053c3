/*
 * Checks how one asset request is turned into a single response, using the embedded fixture table
 * or small tables built in the test. The `answer` helper sends one request through
 * `answer_asset_request` into a `RecordingResponder` and checks that exactly one response came
 * back. The parameterised suites map addresses to the path that `request_path` cuts out, and to
 * the file, type and headers that get served. The remaining tests show that method, request
 * headers and body are ignored, that a missing fallback document gives a 500 answer, and that an
 * origin which cannot be a header value gives the failure answer.
 */
#include "serve/answer.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "embed.hpp"
#include "fixture_assets.hpp"
#include "test_support.hpp"

namespace ostrel::serve {
namespace {

using assets::testing::bytes_of;
using assets::testing::read_disk_file;
using assets::testing::text_of;
using ::testing::ElementsAre;

// Serves both as the origin the server answers for and as the prefix of every request address, so
// it is also the expected Access-Control-Allow-Origin value.
constexpr std::string_view kOrigin = "ostrel://localhost";
// Expected bodies are read from the files under this directory and compared byte for byte with the
// served answer.
const std::filesystem::path kFixture = OSTREL_FIXTURE_DIR;

// Keeps every response in arrival order, so the helper can tell a missing answer from a repeated
// one.
class RecordingResponder : public Responder {
 public:
  void respond(AssetResponse response) override { answers.push_back(std::move(response)); }
  std::vector<AssetResponse> answers;
};

// If no response arrives, the failed EXPECT is recorded and a default AssetResponse is returned,
// so the caller's checks fail on its fields instead of reading an empty vector; if several arrive,
// only the first is returned.
AssetResponse answer(const assets::AssetStore& store, Request request,
                     std::string_view origin = kOrigin) {
  RecordingResponder responder;
  answer_asset_request(store, origin, request, responder);
  EXPECT_EQ(responder.answers.size(), 1u);
  return responder.answers.empty() ? AssetResponse{} : std::move(responder.answers.front());
}

// Each parameter is an address and the path expected from it.
class RequestPath : public ::testing::TestWithParam<std::pair<std::string_view, std::string_view>> {
};

TEST_P(RequestPath, CutsQueryFragmentAndOrigin) {
  EXPECT_EQ(request_path(GetParam().first, kOrigin), GetParam().second) << GetParam().first;
}

// The bare origin gives "" and "/" stays "/"; query and fragment are cut at whichever of '?' or
// '#' comes first, so "/a#frag?x" gives "/a". A port, a longer host, another scheme, a relative
// address, an empty string or an uppercase host all give "", so the origin prefix must match
// exactly.
INSTANTIATE_TEST_SUITE_P(
    Addresses, RequestPath,
    ::testing::Values(
        std::pair{"ostrel://localhost", ""}, std::pair{"ostrel://localhost/", "/"},
        std::pair{"ostrel://localhost/assets/geo.json", "/assets/geo.json"},
        std::pair{"ostrel://localhost/favicon.ico?favicon.2vob68tjqpejf.ico", "/favicon.ico"},
        std::pair{"ostrel://localhost/a#frag?x", "/a"}, std::pair{"ostrel://localhost/a?x#y", "/a"},
        std::pair{"ostrel://localhost?x", ""}, std::pair{"ostrel://localhost#x", ""},
        std::pair{"ostrel://localhost:8080/a", ""}, std::pair{"ostrel://localhostx/a", ""},
        std::pair{"https://localhost/a", ""}, std::pair{"/assets/geo.json", ""}, std::pair{"", ""},
        std::pair{"ostrel://LOCALHOST/a", ""}));

// uri is the address requested, file is the fixture file relative to kFixture whose bytes are
// expected, and mime is the expected Content-Type.
struct Exchange {
  std::string_view uri;
  std::string_view file;
  std::string_view mime;

  // Only the address is printed, so a failing parameter shows which request it was.
  friend void PrintTo(const Exchange& e, std::ostream* os) { *os << '"' << e.uri << '"'; }
};

class AnswerAssetRequest : public ::testing::TestWithParam<Exchange> {};

TEST_P(AnswerAssetRequest, AnswersWholeFileWithOriginAndType) {
  const assets::AssetTable table = assets::fixture::embedded_asset_table();
  const AssetResponse response = answer(table, {.uri = std::string(GetParam().uri)});
  EXPECT_EQ(response.status, 200);
  // ElementsAre fixes both the count and the order: exactly two headers, with the origin header
  // first.
  EXPECT_THAT(response.headers,
              ElementsAre(Header{"Access-Control-Allow-Origin", std::string(kOrigin)},
                          Header{"Content-Type", std::string(GetParam().mime)}));
  EXPECT_EQ(response.body, read_disk_file(kFixture / GetParam().file));
}

// Empty and "/" both give index.html, and %2F and %5C act as separators; an unknown .json path
// falls back to index.html as text/html. "/nothing.svg" also gets index.html's bytes but keeps
// image/svg+xml.
INSTANTIATE_TEST_SUITE_P(
    Requests, AnswerAssetRequest,
    ::testing::Values(
        Exchange{"ostrel://localhost/", "index.html", "text/html"},
        Exchange{"ostrel://localhost", "index.html", "text/html"},
        Exchange{"ostrel://localhost/index.html", "index.html", "text/html"},
        Exchange{"ostrel://localhost/favicon.ico?favicon.2vob68tjqpejf.ico", "favicon.ico",
                 "image/vnd.microsoft.icon"},
        Exchange{"ostrel://localhost/assets/geo.json", "assets/geo.json", "application/json"},
        Exchange{"ostrel://localhost/assets%2Fgeo.json#x", "assets/geo.json", "application/json"},
        Exchange{"ostrel://localhost/assets%5Cgeo.json", "assets/geo.json", "application/json"},
        Exchange{"ostrel://localhost/assets/zera.json", "index.html", "text/html"},
        Exchange{"ostrel://localhost/404", "404.html", "text/html"},
        Exchange{"ostrel://localhost/nothing.svg?v=1", "index.html", "image/svg+xml"},
        Exchange{"ostrel://localhost/assets/images/icon.png", "assets/images/icon.png",
                 "image/png"},
        Exchange{"ostrel://localhost/assets/fonts/Label.ttf", "assets/fonts/Label.ttf",
                 "application/font-sfnt"},
        // Another origin's address is answered as the bare origin.
        Exchange{"ostrel://localhostx/assets/geo.json", "index.html", "text/html"},
        Exchange{"https://example.invalid/assets/geo.json", "index.html", "text/html"}));

// Even with Range and Accept-Encoding headers and a body, the other methods get the same status,
// headers and bytes as a plain GET: no partial or re-encoded answer.
TEST(AnswerAssetRequest, MethodHeadersAndBodyChangeNothing) {
  const assets::AssetTable table = assets::fixture::embedded_asset_table();
  const AssetResponse get = answer(table, {.uri = "ostrel://localhost/index.html"});
  for (std::string method : {"POST", "PUT", "DELETE", "OPTIONS", "BREW"}) {
    const AssetResponse other =
        answer(table, {.uri = "ostrel://localhost/index.html",
                       .method = method,
                       .headers = {{"Range", "bytes=0-1"}, {"Accept-Encoding", "br"}},
                       .body = bytes_of("payload")});
    EXPECT_EQ(other.status, get.status) << method;
    EXPECT_EQ(other.headers, get.headers) << method;
    EXPECT_EQ(other.body, get.body) << method;
  }
}

TEST(AnswerAssetRequest, FailureAnswerWhenTheDocumentIsMissing) {
  // The table holds no index.html, so an unknown path has no document to fall back on.
  const assets::testing::OwnedTable owned({{"/assets/geo.json", assets::testing::brotli("[]")}});
  const assets::AssetTable table = owned.table();
  const AssetResponse response = answer(table, {.uri = "ostrel://localhost/assets/x.json?q"});
  EXPECT_EQ(response.status, 500);
  // In this failure answer Content-Type comes before the origin header, the reverse of a
  // successful answer.
  EXPECT_THAT(response.headers,
              ElementsAre(Header{"Content-Type", "text/plain"},
                          Header{"Access-Control-Allow-Origin", std::string(kOrigin)}));
  // The message names the path without its leading slash or its "?q" query.
  EXPECT_EQ(text_of(response.body), "asset not found: assets/x.json");
  EXPECT_EQ(response.header("Content-Security-Policy"), nullptr);
}

TEST(AnswerAssetRequest, OriginThatCannotBeAHeaderGivesTheFailureAnswer) {
  const assets::AssetTable table = assets::fixture::embedded_asset_table();
  const std::string_view origins[] = {"ostrel://local\r\nhost",
                                      std::string_view("ostrel://a\0", 11)};
  for (std::string_view origin : origins) {
    const AssetResponse response =
        answer(table, {.uri = std::string(origin) + "/index.html"}, origin);
    EXPECT_EQ(response.status, 500);
    // The origin is not echoed, so a bad origin never reaches a header.
    EXPECT_EQ(response.header("Access-Control-Allow-Origin"), nullptr);
    EXPECT_EQ(*response.header("Content-Type"), "text/plain");
  }
}

}  // namespace
}  // namespace ostrel::serve
