// Decoding a piece at a time, the recorded decoded size, and answers that are
// handed on while they are decoded: the same bytes, status and headers as the
// whole answer.
#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

#include "assets/asset_table.hpp"
#include "assets/content_type.hpp"
#include "assets/stream_decoder.hpp"
#include "serve/answer.hpp"
#include "serve/resolve.hpp"
#include "test_support.hpp"

namespace ostrel::assets {
namespace {

using testing::brotli;
using testing::bytes_of;
using testing::records;
using testing::SizedTable;
using testing::text_of;

// Requests are built as this origin followed by a path, and request_path strips the origin again
// before any lookup.
constexpr std::string_view kOrigin = "ostrel://localhost";

// Every piece decode_some gives, joined, for pieces of `size` bytes.
std::pair<std::string, StreamDecoder::Status> decode_in_pieces(std::span<const std::uint8_t> stream,
                                                               std::size_t size) {
  // A new buffer each round: decode_some writes at most piece.size() bytes and reports the count
  // in written. The status more means call again, while done or failed ends the loop with what was
  // joined so far.
  StreamDecoder decoder(stream);
  std::string out;
  for (;;) {
    Bytes piece(size);
    const auto step = decoder.decode_some(piece);
    out.append(reinterpret_cast<const char*>(piece.data()), step.written);
    if (step.status != StreamDecoder::Status::more) return {out, step.status};
  }
}

// Piece sizes from one byte to one past the whole text must all join to the same text, so the
// decoder has to carry its state across calls rather than expect the output to fit in one piece.
TEST(StreamDecoder, PiecesOfAnySizeJoinToTheFile) {
  const std::string text = records(12000);
  const Bytes stream = brotli(text);
  for (const std::size_t size :
       {std::size_t{1}, std::size_t{4095}, std::size_t{65536}, text.size(), text.size() + 1}) {
    const auto [out, status] = decode_in_pieces(stream, size);
    EXPECT_EQ(status, StreamDecoder::Status::done) << size;
    EXPECT_EQ(out, text) << size;
  }
  // An empty text still compresses to a stream that must end in done with no output.
  const auto [empty, status] = decode_in_pieces(brotli(""), 16);
  EXPECT_EQ(status, StreamDecoder::Status::done);
  EXPECT_EQ(empty, "");
}

// A stream cut short, a complete stream with one extra byte, bytes never compressed and an empty
// input must each fail even with a 1 MiB buffer. After failing, the decoder keeps reporting failed
// and writes nothing.
TEST(StreamDecoder, DamageEndsInFailureAndStaysThere) {
  const Bytes good = brotli(records(2000));
  Bytes truncated(good.begin(), good.end() - 5);
  Bytes trailing = good;
  trailing.push_back(0);
  for (const Bytes& stream : {truncated, trailing, bytes_of("never compressed"), Bytes()}) {
    StreamDecoder decoder(stream);
    Bytes piece(1 << 20);
    EXPECT_EQ(decoder.decode_some(piece).status, StreamDecoder::Status::failed);
    const auto again = decoder.decode_some(piece);
    EXPECT_EQ(again.status, StreamDecoder::Status::failed);
    EXPECT_EQ(again.written, 0u);
  }
}

// The recorded size is only a hint: exact, one short, 100 over, zero and kUnknownSize all yield
// the full text, so decode_stream neither stops at it nor requires it; only a damaged stream gives
// no value.
TEST(DecodeStream, RecordedSizeRightOrWrongGivesTheFile) {
  const std::string text = records(5000);
  const Bytes stream = brotli(text);
  for (const std::size_t size :
       {text.size(), text.size() - 1, text.size() + 100, std::size_t{0}, kUnknownSize}) {
    const auto decoded = decode_stream(stream, size);
    ASSERT_TRUE(decoded.has_value()) << size;
    EXPECT_EQ(text_of(*decoded), text) << size;
  }
  Bytes damaged(stream.begin(), stream.end() - 3);
  EXPECT_FALSE(decode_stream(damaged, text.size()).has_value());
}

// A label is settled only by a full kSniffWindow whose bytes already decide it. A window one byte
// short is not settled, nor is a window of nothing but spaces, since later bytes may still be
// HTML, nor one that begins with the compound-document bytes.
TEST(SniffSettled, OnlyWhenNoLaterByteCanChangeTheLabel) {
  const Bytes json = bytes_of(records(2000));
  const auto prefix = [](const Bytes& b, std::size_t n) { return std::span(b).first(n); };
  Bytes blank_then_html(kSniffWindow + 10, ' ');
  const std::string tag = "<html><body>";
  blank_then_html.insert(blank_then_html.end(), tag.begin(), tag.end());
  Bytes compound = bytes_of("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1");
  // resize pads the header with zero bytes out to two windows, so the window holds the header and
  // zeros.
  compound.resize(kSniffWindow * 2, 0);
  const struct {
    const char* name;
    std::span<const std::uint8_t> prefix;
    bool settled;
  } cases[] = {
      {"a window of JSON", prefix(json, kSniffWindow), true},
      {"less than a window", prefix(json, kSniffWindow - 1), false},
      {"white space up to the window's end", prefix(blank_then_html, kSniffWindow), false},
      {"a compound document", prefix(compound, kSniffWindow), false},
  };
  for (const auto& c : cases) EXPECT_EQ(sniff_settled(c.prefix), c.settled) << c.name;
  // The case it guards: the whole file is HTML, the window alone is not.
  EXPECT_NE(guess_mime_type(prefix(blank_then_html, kSniffWindow), "page.txt"),
            guess_mime_type(blank_then_html, "page.txt"));
}

// The streamed answer's head and its decoded rest, as one whole answer.
serve::AssetResponse joined(serve::StreamedAnswer streamed) {
  // Rebuilds a whole answer from a streamed one: any body bytes already in the head stay first,
  // and the rest is decoded in 100000-byte pieces appended behind them; the total must match
  // streamed.length.
  serve::AssetResponse whole = std::move(streamed.head);
  for (;;) {
    Bytes piece(100000);
    const auto step = streamed.rest.decode_some(piece);
    whole.body.insert(whole.body.end(), piece.begin(), piece.begin() + step.written);
    if (step.status != StreamDecoder::Status::more) break;
  }
  EXPECT_EQ(whole.body.size(), streamed.length);
  return whole;
}

// A path is a stream source only when its entry has a recorded size of at least kMin and is not a
// document. The source streams only if its first 65536-byte piece settles the label. Either way,
// status, headers and body must equal those of make_asset_response, so streaming never changes the
// answer.
TEST(StreamedAnswer, SameAnswerAsWholeAndOnlyWhereItCanBe) {
  const std::string big = records(12000);  // well over the 64 kB first piece
  std::string blank_html(70000, '\n');
  blank_html += "<html><p>late</p></html>";
  const SizedTable owned({{"/index.html", "<!DOCTYPE html><p>doc</p>" + std::string(99000, ' ')},
                          {"/assets/big.json", big},
                          {"/assets/small.json", "[1,2]"},
                          {"/assets/late.txt", blank_html},
                          {"/about.html", "<p>" + big + "</p>"}});
  const AssetTable table = owned.table();
  // 50000 lies below big.json and late.txt, which is over 70000 bytes, and far above small.json's
  // five bytes.
  const std::size_t kMin = 50000;
  const struct {
    std::string_view path;
    bool source;    // large enough, not a document
    bool streamed;  // its label is settled by the first piece
  } cases[] = {
      {"/assets/big.json", true, true},
      {"/assets%2Fbig.json?x", true, true},
      {"/assets/late.txt", true, false},
      {"/assets/small.json", false, false},
      {"/about", false, false},                // its ".html" key: a document
      {"/assets/missing.json", false, false},  // the document
      {"/", false, false},
  };
  for (const auto& c : cases) {
    // The second case adds a %2F escape and a "?x" query, and it must still find big.json as its
    // source.
    const serve::Request request{.uri = std::string(kOrigin) + std::string(c.path)};
    const auto source =
        serve::find_stream_source(table, serve::request_path(request.uri, kOrigin), kMin);
    ASSERT_EQ(source.has_value(), c.source) << c.path;
    if (!source) continue;
    auto started = serve::start_streamed_answer(table, kOrigin, request, *source, 65536);
    ASSERT_EQ(std::holds_alternative<serve::StreamedAnswer>(started), c.streamed) << c.path;
    const serve::AssetResponse answer =
        c.streamed ? joined(std::get<serve::StreamedAnswer>(std::move(started)))
                   : std::get<serve::AssetResponse>(std::move(started));
    const serve::AssetResponse whole = serve::make_asset_response(table, kOrigin, request);
    EXPECT_EQ(answer.status, whole.status) << c.path;
    EXPECT_EQ(answer.headers, whole.headers) << c.path;
    EXPECT_TRUE(answer.body == whole.body) << c.path;
  }
}

// OwnedTable entries carry no decoded size, so even with a minimum of one byte no entry can be
// streamed.
TEST(StreamedAnswer, TablesWithoutSizesAreAnsweredWhole) {
  const testing::OwnedTable owned({{"/assets/big.json", brotli(records(12000))}});
  EXPECT_FALSE(serve::find_stream_source(owned.table(), "/assets/big.json", 1).has_value());
}

}  // namespace
}  // namespace ostrel::assets
