/*
 * Checks `decode_stream` and `AssetTable`: brotli round trips, damaged streams reading as absent,
 * construction rules, exact key lookup, per-read buffers, listing order, script policy hashes and
 * shared data between copies. `OwnedTable` from the test support builds a table from path/stream
 * pairs plus optional shared and per-document hashes, and `table()` gives an `AssetTable` view of
 * it. Every read decodes the stored brotli bytes again, so results never alias each other or the
 * table.
 */
#include "assets/asset_table.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <stdexcept>

#include "embed.hpp"
#include "test_support.hpp"

namespace ostrel::assets {
namespace {

using testing::brotli;
using testing::bytes_of;
using testing::OwnedTable;
using testing::text_of;

TEST(DecodeStream, DecodesWhatWasCompressed) {
  // Larger than any first guess of the buffer, so that it has to grow.
  std::string big;
  // Each entry adds "entry ", the number and ";", which is about 11.4 bytes on average, so the
  // text is some 229 kB.
  for (int i = 0; i < 20000; ++i) big += "entry " + std::to_string(i) + ";";
  // The empty text must decode to a present, empty buffer and not to nullopt.
  for (const std::string& text : {std::string(), std::string("a"), big}) {
    const auto decoded = decode_stream(brotli(text));
    ASSERT_TRUE(decoded.has_value()) << text.size();
    EXPECT_EQ(text_of(*decoded), text);
  }
}

TEST(DecodeStream, DamagedStreamsReadAsNothing) {
  const Bytes good = brotli("<!DOCTYPE html><p>a document long enough to be worth compressing</p>");
  Bytes truncated(good.begin(), good.end() - 3);
  Bytes trailing = good;
  trailing.push_back(0);
  Bytes flipped = good;
  flipped[flipped.size() / 2] ^= 0xFF;
  const Bytes not_brotli = bytes_of("plain text, never compressed");
  // Empty input, a stream missing its last 3 bytes, a stream with one extra zero byte after its
  // end, and plain text all give nullopt, so bytes after the stream's end count as damage.
  for (const Bytes& stream : {Bytes(), truncated, trailing, not_brotli}) {
    EXPECT_FALSE(decode_stream(stream).has_value());
  }
  // A flipped byte may still decode by chance; it must never crash and, when
  // it decodes, must not pass for the original.
  if (auto decoded = decode_stream(flipped)) {
    EXPECT_NE(text_of(*decoded),
              "<!DOCTYPE html><p>a document long enough to be worth compressing</p>");
  }
}

// A default-constructed table has no entries, no readable keys and no policy hashes.
TEST(AssetTable, DefaultTableIsEmpty) {
  const AssetTable table;
  EXPECT_TRUE(table.list_assets().empty());
  EXPECT_FALSE(table.read_asset("/index.html").has_value());
  EXPECT_TRUE(table.policy_hashes("/index.html").empty());
}

// Entries must have strictly increasing paths, and so must document hash lists; an unsorted or
// repeated path throws std::invalid_argument.
TEST(AssetTable, RejectsUnsortedOrRepeatedPaths) {
  const Bytes s = brotli("x");
  const AssetEntry unsorted[] = {{"/b", s}, {"/a", s}};
  const AssetEntry repeated[] = {{"/a", s}, {"/a", s}};
  // The second argument is the shared hash list, left empty here.
  EXPECT_THROW(AssetTable(unsorted, {}), std::invalid_argument);
  EXPECT_THROW(AssetTable(repeated, {}), std::invalid_argument);
  const DocumentHashes documents[] = {{"/b.html", {}}, {"/a.html", {}}};
  EXPECT_THROW(AssetTable({}, {}, documents), std::invalid_argument);
}

class KeyLookup : public ::testing::TestWithParam<std::pair<std::string_view, bool>> {};

// Several keys share a prefix or suffix with stored ones, so only whole-key equality can give the
// expected results.
TEST_P(KeyLookup, KeysAreExact) {
  OwnedTable owned({{"/index.html", brotli("doc")},
                    {"/assets/geo.json", brotli("geo")},
                    {"/assets/images/.png", brotli("png")},
                    {"/", brotli("root")}});
  const auto [key, found] = GetParam();
  EXPECT_EQ(owned.table().read_asset(key).has_value(), found) << key;
}

// Lookup compares bytes exactly: no case folding, no added leading slash, no stripping of a
// trailing slash, query, doubled slash or whitespace, and no prefix match.
INSTANTIATE_TEST_SUITE_P(
    Keys, KeyLookup,
    ::testing::Values(std::pair{"/index.html", true}, std::pair{"/assets/geo.json", true},
                      std::pair{"/assets/images/.png", true}, std::pair{"/", true},
                      std::pair{"index.html", false}, std::pair{"/Index.html", false},
                      std::pair{"/index.HTML", false}, std::pair{"/index.html/", false},
                      std::pair{"/index.html?x=1", false}, std::pair{"//index.html", false},
                      std::pair{"/assets/geo.json ", false}, std::pair{"/assets", false},
                      std::pair{"", false}, std::pair{"/index.htm", false}));

// Two reads of one key are equal but live at different addresses, and writing into one leaves
// later reads untouched.
TEST(AssetTable, ReadsDecodeIntoIndependentBuffers) {
  OwnedTable owned({{"/a.txt", brotli("same text")}});
  const AssetTable table = owned.table();
  auto first = table.read_asset("/a.txt");
  auto second = table.read_asset("/a.txt");
  ASSERT_TRUE(first && second);
  EXPECT_EQ(*first, *second);
  EXPECT_NE(first->data(), second->data());
  (*first)[0] = 'X';
  EXPECT_EQ(text_of(*table.read_asset("/a.txt")), "same text");
}

TEST(AssetTable, DamagedEntryReadsAsMissing) {
  // An entry whose bytes are not a brotli stream reads as absent, and its neighbour still decodes.
  OwnedTable owned({{"/bad.json", bytes_of("not a brotli stream")}, {"/ok.json", brotli("[]")}});
  EXPECT_FALSE(owned.table().read_asset("/bad.json").has_value());
  EXPECT_EQ(text_of(*owned.table().read_asset("/ok.json")), "[]");
}

TEST(AssetTable, ListsStoredBytesInTableOrder) {
  const Bytes a = brotli("first"), b = brotli("second");
  // The entries are given "/b" first, yet the listing comes out path-sorted, with the stored
  // compressed bytes and not decoded ones.
  OwnedTable owned({{"/b", b}, {"/a", a}});
  const AssetTable table = owned.table();
  ASSERT_EQ(table.list_assets().size(), 2u);
  EXPECT_EQ(table.list_assets()[0].path, "/a");
  EXPECT_EQ(Bytes(table.list_assets()[0].data.begin(), table.list_assets()[0].data.end()), a);
  EXPECT_EQ(table.list_assets()[1].path, "/b");
}

// The result is the shared hashes in their given order, followed by the document's own hashes; a
// key with no document entry gets only the shared ones.
TEST(AssetTable, PolicyHashesAppendTheDocumentsOwn) {
  OwnedTable owned({}, {"'sha256-a'", "'sha256-b'"},
                   {{"/other.html", {"'sha256-o'"}}, {"/index.html", {"'sha256-i'"}}});
  const AssetTable table = owned.table();
  auto texts = [&](std::string_view key) {
    std::vector<std::string> out;
    for (const ScriptHash& h : table.policy_hashes(key)) out.emplace_back(h.text);
    return out;
  };
  using ::testing::ElementsAre;
  EXPECT_THAT(texts("/index.html"), ElementsAre("'sha256-a'", "'sha256-b'", "'sha256-i'"));
  EXPECT_THAT(texts("/other.html"), ElementsAre("'sha256-a'", "'sha256-b'", "'sha256-o'"));
  EXPECT_THAT(texts("/missing.html"), ElementsAre("'sha256-a'", "'sha256-b'"));
}

// The copy and the moved-to table point at the same entry array, and the moved-to table still
// decodes.
TEST(AssetTable, CopiesAndMovesShareTheConstantData) {
  OwnedTable owned({{"/a", brotli("a")}});
  AssetTable table = owned.table();
  const AssetTable copy = table;
  const AssetTable moved = std::move(table);
  EXPECT_EQ(copy.list_assets().data(), moved.list_assets().data());
  EXPECT_EQ(text_of(*moved.read_asset("/a")), "a");
}

}  // namespace
}  // namespace ostrel::assets
