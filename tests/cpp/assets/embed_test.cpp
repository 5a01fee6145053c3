// embed_assets end to end: the fixture export, embedded at build time, read
// back through the table the program would use.
#include "embed.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>

#include "fixture_assets.hpp"
#include "test_support.hpp"

namespace ostrel::assets {
namespace {

namespace fs = std::filesystem;
using testing::bytes_of;
using testing::read_disk_file;
using testing::text_of;

const fs::path kFixture = OSTREL_FIXTURE_DIR;

embed::Bytes raw(std::string_view text) { return embed::Bytes(text.begin(), text.end()); }

TEST(ScriptHash, IsThePolicyFormOfTheDigest) {
  // Digests of the empty text and of "abc", as published with SHA-256.
  EXPECT_EQ(embed::script_hash({}), "'sha256-47DEQpj8HBSa+/TImW+5JCeuQeRkm5NMpJWZG3hSuFU='");
  EXPECT_EQ(embed::script_hash(bytes_of("abc")),
            "'sha256-ungWv48Bz+pBQUDeXa4iI7ADYaOWF3qctBD/YfIAFa0='");
  EXPECT_EQ(embed::script_hash(bytes_of("console.log(1)")).size(), 53u);
}

TEST(Compress, StreamsDeclareA22BitWindow) {
  for (int quality : {5, 9, 11}) {
    const embed::Bytes stream = embed::compress(bytes_of(std::string(100000, 'a') + "b"), quality);
    ASSERT_FALSE(stream.empty());
    // The window size sits in the stream's first bits: "0001" after a set bit
    // selects 22 (RFC 7932, section 9.1): WBITS = 17 + 5 = 22 -> 1011 then 1.
    EXPECT_EQ(stream[0] & 0x0F, 0x0B) << quality;
    EXPECT_EQ(text_of(*decode_stream(stream)), std::string(100000, 'a') + "b");
  }
}

TEST(CollectFiles, TakesEveryRegularFileWithSlashedPaths) {
  const auto files = embed::collect_files(kFixture);
  std::vector<std::string> paths;
  for (const auto& f : files) paths.push_back(f.path);
  EXPECT_TRUE(std::is_sorted(paths.begin(), paths.end()));
  EXPECT_THAT(paths, ::testing::IsSupersetOf({"/.well-hidden", "/assets/images/.png", "/index.html",
                                              "/docs/index.html", "/empty.txt",
                                              "/_next/static/chunks/app.js"}));
  std::size_t on_disk = 0;
  for (const auto& e : fs::recursive_directory_iterator(kFixture)) on_disk += e.is_regular_file();
  EXPECT_EQ(files.size(), on_disk);
}

TEST(CompressAll, IdenticalFilesShareOneStreamAndCacheIsReused) {
  const std::vector<embed::SourceFile> files = {
      {"/a", raw("same")}, {"/b", raw("other")}, {"/c", raw("same")}};
  const fs::path cache =
      fs::temp_directory_path() / ("ostrel-embed-cache-" + std::to_string(::getpid()));
  fs::remove_all(cache);
  embed::CompressOptions options{.quality = 5, .threads = 2, .cache_dir = cache};
  const auto first = embed::compress_all(files, options);
  EXPECT_EQ(first.streams.size(), 2u);
  EXPECT_EQ(first.stream_of[0], first.stream_of[2]);
  EXPECT_NE(first.stream_of[0], first.stream_of[1]);
  EXPECT_EQ(std::distance(fs::directory_iterator(cache), fs::directory_iterator()), 2);
  // A damaged cached stream is noticed and made again.
  for (const auto& e : fs::directory_iterator(cache)) embed::write_if_changed(e.path(), "junk");
  const auto second = embed::compress_all(files, options);
  EXPECT_EQ(second.streams, first.streams);
  fs::remove_all(cache);
}

TEST(EmbeddedFixture, EveryFileReadsBackAsOnDisk) {
  const AssetTable table = fixture::embedded_asset_table();
  std::size_t count = 0;
  for (const auto& e : fs::recursive_directory_iterator(kFixture)) {
    if (!e.is_regular_file()) continue;
    ++count;
    const std::string key = "/" + e.path().lexically_relative(kFixture).generic_string();
    const auto bytes = table.read_asset(key);
    ASSERT_TRUE(bytes.has_value()) << key;
    EXPECT_EQ(*bytes, read_disk_file(e.path())) << key;
  }
  EXPECT_EQ(table.list_assets().size(), count);
}

TEST(EmbeddedFixture, IdenticalFilesShareAStream) {
  const AssetTable table = fixture::embedded_asset_table();
  std::map<std::string_view, const std::uint8_t*> stream_of;
  for (const AssetEntry& e : table.list_assets()) stream_of[e.path] = e.data.data();
  EXPECT_EQ(stream_of["/404.html"], stream_of["/_not-found.html"]);
  EXPECT_EQ(stream_of["/assets/images/icon.png"], stream_of["/assets/images/.png"]);
  EXPECT_EQ(stream_of["/assets/images/icon.png"], stream_of["/assets/images/adaptive-iconoo.png"]);
  EXPECT_EQ(stream_of["/favicon.ico"], stream_of["/_next/static/media/favicon.test.ico"]);
  EXPECT_NE(stream_of["/index.html"], stream_of["/404.html"]);
  std::set<const std::uint8_t*> distinct;
  for (const auto& [path, data] : stream_of) distinct.insert(data);
  EXPECT_EQ(distinct.size(), stream_of.size() - 4);
  // The bytes listed are the stream, not the file.
  const Bytes icon = read_disk_file(kFixture / "assets/images/icon.png");
  for (const AssetEntry& e : table.list_assets()) {
    if (e.path == "/assets/images/icon.png") {
      EXPECT_NE(Bytes(e.data.begin(), e.data.end()), icon);
    }
  }
}

TEST(EmbeddedFixture, PolicyHashesCoverTheScriptsInPathOrder) {
  const AssetTable table = fixture::embedded_asset_table();
  const auto hashes = table.policy_hashes("/index.html");
  ASSERT_EQ(hashes.size(), 2u);
  EXPECT_EQ(hashes[0].text,
            embed::script_hash(read_disk_file(kFixture / "_next/static/chunks/app.js")));
  EXPECT_EQ(hashes[1].text,
            embed::script_hash(read_disk_file(kFixture / "_next/static/chunks/b-loader.js")));
  for (const ScriptHash& h : hashes) {
    EXPECT_EQ(h.kind, HashKind::script);
    EXPECT_EQ(h.text.size(), 53u);
    EXPECT_TRUE(h.text.starts_with("'sha256-"));
  }
}

TEST(Generate, PathsOfAnyBytesBecomeExactLiterals) {
  const std::vector<embed::SourceFile> files = {
      {"/a\"b\\c?\?=\n\xE1\x80\x80"
       "7.js",
       raw("x")}};
  const auto layout = embed::compress_all(files, {.quality = 1, .threads = 1, .cache_dir = {}});
  const auto generated = embed::generate(files, layout, "/tmp/streams.bin", {});
  EXPECT_THAT(
      generated.table_cpp,
      ::testing::HasSubstr(R"(std::string_view("/a\042b\134c\077\077=\012\341\200\2007.js", 17))"));
  EXPECT_THAT(generated.streams_asm, ::testing::HasSubstr(".incbin \"/tmp/streams.bin\""));
  EXPECT_EQ(generated.streams_bin, layout.streams[0]);
  // The path also appears in a comment, where a line break or a final "\"
  // would swallow the next line of code.
  EXPECT_THAT(generated.table_cpp, ::testing::Not(::testing::HasSubstr("=\n")));
}

}  // namespace
}  // namespace ostrel::assets
