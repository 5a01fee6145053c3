// embed_assets end to end: the fixture export, embedded at build time, read
// back through the table the program would use.
#include "embed.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <stdexcept>
#include <utility>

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
  for (const std::string& text :
       {std::string(), std::string("x"), std::string(100000, 'a') + "b"}) {
    for (int quality : {5, 9, 11}) {
      const embed::Bytes stream = embed::compress(bytes_of(text), quality);
      ASSERT_FALSE(stream.empty());
      // The window size sits in the stream's first bits: "0001" after a set bit
      // selects 22 (RFC 7932, section 9.1): WBITS = 17 + 5 = 22 -> 1011 then 1.
      EXPECT_EQ(stream[0] & 0x0F, 0x0B) << text.size() << " bytes at " << quality;
      EXPECT_EQ(embed::window_bits(stream), 22);
      EXPECT_EQ(text_of(*decode_stream(stream)), text);
    }
  }
}

TEST(Compress, WindowBitsReadsEveryHeaderForm) {
  // First byte of a stream -> declared window (RFC 7932, section 9.1).
  const std::vector<std::pair<std::uint8_t, std::optional<int>>> cases = {
      {0x06, 16},  // "0": what the one-shot encoder writes for an empty input
      {0x0B, 22},           {0x3B, 22}, {0x0F, 24}, {0x03, 18}, {0x01, 17},  // "1000" then "000"
      {0x21, 10},                                                            // "1000" then "010"
      {0x11, std::nullopt},  // "1000" then "001": the large-window extension
  };
  for (const auto& [first, bits] : cases) {
    EXPECT_EQ(embed::window_bits(std::vector<std::uint8_t>{first}), bits) << int{first};
  }
  EXPECT_EQ(embed::window_bits({}), std::nullopt);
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

// One odd export: what it holds and what the walk makes of it.
struct Node {
  enum Kind { file, folder, link } kind;
  std::string path;         // below the case's folder; "export/..." is the export
  std::string target = {};  // a link's target, as written into it
};

struct WalkCase {
  std::string name;
  std::vector<Node> nodes;
  std::vector<std::string> paths;  // stored, besides "/index.html"; unless...
  std::string error = {};          // ...the walk fails with a message holding this
  bool document = true;            // whether the export has its index.html
};

void PrintTo(const WalkCase& c, std::ostream* os) { *os << c.name; }

class CollectOddExport : public ::testing::TestWithParam<WalkCase> {};

TEST_P(CollectOddExport, StoresOrRefusesIt) {
  const WalkCase& c = GetParam();
  const fs::path base = fs::temp_directory_path() /
                        ("ostrel-embed-walk-" + std::to_string(::getpid()) + "-" + c.name);
  fs::remove_all(base);
  fs::create_directories(base / "export");
  fs::create_directories(base / "elsewhere");
  if (c.document) embed::write_if_changed(base / "export/index.html", "<!doctype html>");
  embed::write_if_changed(base / "elsewhere/secret.txt", "not for the program");
  for (const Node& n : c.nodes) {
    const fs::path at = base / n.path;
    if (n.kind == Node::folder) {
      fs::create_directories(at);
    } else if (n.kind == Node::file) {
      embed::write_if_changed(at, n.path);
    } else {
      fs::create_symlink(n.target, at);
    }
  }
  std::vector<std::string> stored;
  std::string error;
  try {
    for (const auto& f : embed::collect_files(base / "export")) stored.push_back(f.path);
  } catch (const std::runtime_error& e) {
    error = e.what();
  }
  if (c.error.empty()) {
    EXPECT_EQ(error, "");
    std::vector<std::string> expected = c.paths;
    expected.push_back("/index.html");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(stored, expected);
  } else {
    EXPECT_THAT(error, ::testing::HasSubstr(c.error));
  }
  fs::remove_all(base);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CollectOddExport,
    ::testing::Values(
        // Links that stay inside the export stand for their file or folder.
        WalkCase{"FileLinkInside",
                 {{Node::file, "export/a.txt"}, {Node::link, "export/b.txt", "a.txt"}},
                 {"/a.txt", "/b.txt"}},
        WalkCase{"FolderLinkInside",
                 {{Node::folder, "export/real"},
                  {Node::file, "export/real/x.js"},
                  {Node::link, "export/alias", "real"}},
                 {"/alias/x.js", "/real/x.js"}},
        WalkCase{"LinkThroughTheParentBackInside",
                 {{Node::file, "export/a.txt"}, {Node::link, "export/b.txt", "../export/a.txt"}},
                 {"/a.txt", "/b.txt"}},
        // Links that leave it, lead nowhere or loop fail the build, named.
        WalkCase{"FileLinkOutside",
                 {{Node::link, "export/leak.txt", "../elsewhere/secret.txt"}},
                 {},
                 "leak.txt is a symbolic link to"},
        WalkCase{"FolderLinkOutside",
                 {{Node::link, "export/leak", "../elsewhere"}},
                 {},
                 "outside the export folder"},
        WalkCase{"AbsoluteLinkOutside",
                 {{Node::link, "export/passwd", "/etc/passwd"}},
                 {},
                 "passwd is a symbolic link to /etc/passwd, outside"},
        WalkCase{"DanglingLink",
                 {{Node::link, "export/gone.css", "missing.css"}},
                 {},
                 "gone.css is a symbolic link to missing.css, which does not exist"},
        WalkCase{"LinkToAFolderThatHoldsIt",
                 {{Node::folder, "export/deep"}, {Node::link, "export/deep/up", ".."}},
                 {},
                 "deep/up is a symbolic link to a folder that holds it"},
        // Names no request can reach.
        WalkCase{"NameNotUtf8",
                 {{Node::file, "export/caf\xE9.txt"}},
                 {},
                 "caf\\xe9.txt is not valid UTF-8: no request can name it"},
        WalkCase{"FolderNameNotUtf8",
                 {{Node::folder, "export/\xC0\xAF"}, {Node::file, "export/\xC0\xAF/a.js"}},
                 {},
                 "\\xc0\\xaf/a.js is not valid UTF-8"},
        WalkCase{"NameWithBackslash", {{Node::file, "export/a\\b.txt"}}, {}, "holds \"\\\""},
        // A colon is an ordinary character here, first segment or not.
        WalkCase{"ColonSecondInTheFirstSegment",
                 {{Node::file, "export/C:notes.txt"},
                  {Node::folder, "export/d:"},
                  {Node::file, "export/d:/x.txt"}},
                 {"/C:notes.txt", "/d:/x.txt"}},
        WalkCase{"Utf8Names",
                 {{Node::file, "export/\xE1\x80\x80.json"}, {Node::file, "export/.hidden"}},
                 {"/.hidden", "/\xE1\x80\x80.json"}},
        // Every answer falls back to the document, so an export without it fails.
        WalkCase{"NoDocument",
                 {{Node::file, "export/docs/index.html"}},
                 {},
                 "has no index.html",
                 false}));

TEST(CollectFiles, NamesEveryInputForTheDependencyFile) {
  std::vector<fs::path> inputs;
  const auto files = embed::collect_files(kFixture, &inputs);
  const fs::path root = fs::canonical(kFixture);
  EXPECT_THAT(inputs, ::testing::Contains(root));
  EXPECT_THAT(inputs, ::testing::Contains(root / "_next/static/chunks"));
  for (const auto& f : files) EXPECT_THAT(inputs, ::testing::Contains(root / f.path.substr(1)));
}

TEST(DepfileText, QuotesAsNinjaReads) {
  const std::vector<fs::path> inputs = {"/o/a b", "/o/#1", "/o/$x", "/o/line\nbreak", "/o"};
  EXPECT_EQ(embed::depfile_text("/b/stamp", inputs),
            "/b/stamp: \\\n  /o/a\\ b \\\n  /o/\\#1 \\\n  /o/$$x \\\n  /o\n");
}

TEST(UnreachablePath, TableOfNames) {
  const std::vector<std::pair<std::string, bool>> cases = {
      {"/index.html", true},        {"/C:x", true},    {"/a/b:c", true}, {"/\xE1\x80\x80", true},
      {"/\xF0\x9F\x98\x80", true},  {"/a b?#%", true}, {"/a\\b", false}, {"/\xFF", false},
      {"/\xC0\xAF", false},          // overlong "/"
      {"/\xED\xA0\x80", false},      // a surrogate
      {"/\xF4\x90\x80\x80", false},  // above U+10FFFF
      {"/\xE1\x80", false},          // cut short
  };
  for (const auto& [path, reachable] : cases) {
    EXPECT_EQ(!embed::unreachable_path(path).has_value(), reachable) << embed::printable_path(path);
  }
  EXPECT_EQ(embed::printable_path("/a\xFF\n\xE1\x80\x80"), "/a\\xff\\x0a\xE1\x80\x80");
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

TEST(CompressAll, ACachedStreamWithAnotherWindowIsMadeAgain) {
  // Earlier builds cached the one-byte empty stream with a 16-bit window; it
  // decodes, but it is not what this build stores.
  const fs::path cache =
      fs::temp_directory_path() / ("ostrel-embed-window-" + std::to_string(::getpid()));
  fs::remove_all(cache);
  fs::create_directories(cache);
  embed::write_if_changed(
      // The cache names a stream by its file's SHA-256, here the empty file's.
      cache / ("e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855-q5-w" +
               std::to_string(embed::kWindowBits) + ".br"),
      embed::Bytes{0x06});
  const std::vector<embed::SourceFile> files = {{"/empty.txt", {}}};
  const auto layout = embed::compress_all(files, {.quality = 5, .threads = 1, .cache_dir = cache});
  EXPECT_EQ(layout.streams.at(0), embed::Bytes{0x3B});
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

TEST(EmbeddedFixture, EveryStreamDeclaresA22BitWindow) {
  // The fixture holds an empty file, whose stream is the one most easily
  // written with a smaller window.
  for (const AssetEntry& e : fixture::embedded_asset_table().list_assets()) {
    EXPECT_EQ(embed::window_bits(e.data), embed::kWindowBits) << e.path;
  }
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
