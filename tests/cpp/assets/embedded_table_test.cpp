// The asset table this build carries, checked against the web export on disk.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "assets/embedded_assets.hpp"
#include "serve/answer.hpp"
#include "test_support.hpp"

namespace ostrel::assets {
namespace {

namespace fs = std::filesystem;
using testing::read_disk_file;

// The export folder that the build embeds, supplied as a compile definition.
const fs::path kOut = OSTREL_OUT_DIR;

// Data files that must be answered whole as JSON; names not yet present in the export are skipped.
constexpr std::string_view kDataFiles[] = {"cenglishtoostrel.json",
                                           "ostreltoenglish.json",
                                           "epod.json",
                                           "englishtopwo.json",
                                           "thesaurus.json",
                                           "medical.json",
                                           "geo.json",
                                           "political.json",
                                           "zera.json"};

// The check runs both ways: every file on disk must read back byte for byte, and the set of
// embedded paths must equal the set on disk, so an extra embedded entry also fails.
TEST(EmbeddedTable, HoldsEveryFileOfTheExportAsOnDisk) {
  const AssetTable table = embedded_asset_table();
  std::set<std::string> on_disk;
  for (const auto& e : fs::recursive_directory_iterator(kOut)) {
    if (!e.is_regular_file()) continue;
    // Table keys are the relative path with forward slashes and a leading slash, for example
    // "/assets/geo.json".
    const std::string key = "/" + e.path().lexically_relative(kOut).generic_string();
    on_disk.insert(key);
    const auto bytes = table.read_asset(key);
    ASSERT_TRUE(bytes.has_value()) << key << " is not embedded (rebuild after out/ changed?)";
    EXPECT_EQ(*bytes, read_disk_file(e.path())) << key;
  }
  std::set<std::string> embedded;
  for (const AssetEntry& e : table.list_assets()) embedded.emplace(e.path);
  EXPECT_EQ(embedded, on_disk);
}

TEST(EmbeddedTable, TheDocumentAnswersTheRoot) {
  const AssetTable table = embedded_asset_table();
  ASSERT_TRUE(table.read_asset("/index.html").has_value());
  // The request for the bare root URI must be answered with the document's bytes and the HTML
  // type.
  const serve::AssetResponse root =
      serve::make_asset_response(table, "ostrel://localhost", {.uri = "ostrel://localhost/"});
  EXPECT_EQ(root.status, 200);
  EXPECT_EQ(*root.header("Content-Type"), "text/html");
  EXPECT_EQ(root.body, *table.read_asset("/index.html"));
}

TEST(EmbeddedTable, ScriptHashesNameEveryScript) {
  const AssetTable table = embedded_asset_table();
  std::size_t scripts = 0;
  // The bool returned by ends_with adds 0 or 1, counting every ".js" path.
  for (const AssetEntry& e : table.list_assets()) scripts += e.path.ends_with(".js");
  const auto hashes = table.policy_hashes("/index.html");
  EXPECT_EQ(hashes.size(), scripts);
  for (const ScriptHash& h : hashes) {
    // 53 characters: the 8 of "'sha256-", the 44 of base64 for a 32-byte digest, and the closing
    // quote.
    EXPECT_EQ(h.text.size(), 53u);
    EXPECT_TRUE(h.text.starts_with("'sha256-"));
  }
}

TEST(EmbeddedTable, DataFilesAreAnsweredWhole) {
  const AssetTable table = embedded_asset_table();
  std::size_t present = 0;
  for (std::string_view name : kDataFiles) {
    const fs::path file = kOut / "assets" / name;
    if (!fs::exists(file)) continue;
    ++present;
    const std::string key = "/assets/" + std::string(name);
    const serve::AssetResponse response = serve::make_asset_response(
        table, "ostrel://localhost", {.uri = "ostrel://localhost" + key});
    EXPECT_EQ(*response.header("Content-Type"), "application/json") << key;
    EXPECT_EQ(response.body, read_disk_file(file)) << key;
  }
  // The skip comes after the loop, so the files that are present are still checked; it applies
  // only when none exist.
  if (present == 0) GTEST_SKIP() << "out/assets holds no data files yet";
}

}  // namespace
}  // namespace ostrel::assets
