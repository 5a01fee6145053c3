// The executable's Windows resources, taken apart from the compiled .res file.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>

#include "ico_directory.hpp"
#include "res_file.hpp"
#include "test_files.hpp"

namespace ostrel::config {
namespace {

using namespace testing_support;
using testing::ElementsAre;

// These are the resource type ordinals stored in the .res file for single icon images, the icon
// group, the version block and the manifest.
constexpr std::uint16_t kIcon = 3;
constexpr std::uint16_t kGroupIcon = 14;
constexpr std::uint16_t kVersion = 16;
constexpr std::uint16_t kManifest = 24;

class Resources : public testing::Test {
 protected:
  // Without OSTREL_RESOURCES_RES defined, each test of this fixture is skipped before its body
  // runs; when it is defined, it names the compiled file, which is read again for every test.
  void SetUp() override {
#ifndef OSTREL_RESOURCES_RES
    GTEST_SKIP() << "the Windows resources were not built (no windres)";
#else
    file = read_file(OSTREL_RESOURCES_RES);
    // resources holds spans into file, so file must stay alive as long as they do; keeping both as
    // members ensures that.
    resources = read_res_file(file);
#endif
  }

  // Reports a non-fatal failure unless exactly one resource has the type, then returns the first
  // resource of that type.
  const Resource& only(std::uint16_t type) const {
    const auto n = std::count_if(resources.begin(), resources.end(),
                                 [&](const Resource& r) { return r.type == type; });
    EXPECT_EQ(n, 1) << "resources of type " << type;
    return *std::find_if(resources.begin(), resources.end(),
                         [&](const Resource& r) { return r.type == type; });
  }

  std::vector<std::uint8_t> file;
  std::vector<Resource> resources;
};

TEST_F(Resources, FourKindsAllInLanguage1033) {
  std::vector<std::pair<int, int>> kinds;
  for (const auto& r : resources) {
    kinds.emplace_back(r.type, r.id);
    EXPECT_EQ(r.language, 1033) << r.type << "/" << r.id;
  }
  // Sorting makes the check independent of file order. Nine entries are expected: six icon images
  // with ids 1 to 6, one group, one version block and one manifest.
  std::sort(kinds.begin(), kinds.end());
  EXPECT_THAT(kinds, ElementsAre(std::pair{3, 1}, std::pair{3, 2}, std::pair{3, 3}, std::pair{3, 4},
                                 std::pair{3, 5}, std::pair{3, 6}, std::pair{14, 32512},
                                 std::pair{16, 1}, std::pair{24, 1}));
}

TEST_F(Resources, IconGroupListsTheSixImagesInOrder) {
  const Resource& group = only(kGroupIcon);
  const auto d = group.data;
  ASSERT_GE(d.size(), 6u);
  EXPECT_EQ(le16(d, 0), 0);
  EXPECT_EQ(le16(d, 2), 1);
  // The group header is reserved (0), type (1), then the entry count.
  ASSERT_EQ(le16(d, 4), 6);
  // Six 14-byte entries follow the 6-byte header, 90 bytes in all.
  ASSERT_EQ(d.size(), 6u + 6 * 14);

  const auto ico = read_file(source_path("icons/icon.ico"));
  const auto directory = read_ico_directory(ico);
  ASSERT_EQ(directory.images.size(), 6u);

  std::vector<int> widths;
  for (std::size_t i = 0; i < 6; ++i) {
    // For i = 5 the entry starts at 76, and its icon id sits at 88.
    const std::size_t at = 6 + i * 14;
    SCOPED_TRACE(i);
    widths.push_back(d[at]);
    EXPECT_EQ(d[at + 1], d[at]);  // height
    EXPECT_EQ(d[at + 2], 0);      // colour count
    EXPECT_EQ(d[at + 3], 0);
    EXPECT_EQ(le16(d, at + 4), 1);   // planes
    EXPECT_EQ(le16(d, at + 6), 32);  // bits per pixel
    const std::uint16_t id = le16(d, at + 12);
    // Icon ids follow entry order, from 1 for the first entry to 6 for the last.
    EXPECT_EQ(id, i + 1);
    const auto image = std::find_if(resources.begin(), resources.end(), [&](const Resource& r) {
      return r.type == kIcon && r.id == id;
    });
    ASSERT_NE(image, resources.end());
    // The group's byte count must equal the size of the icon resource it points to.
    EXPECT_EQ(le32(d, at + 8), image->data.size());
    // The image is the icon file's PNG, unchanged.
    EXPECT_TRUE(std::ranges::equal(image->data, directory.images[i].data));
  }
  // A width byte cannot hold 256, so the last entry stores 0 where the reader of icon.ico reports
  // 256.
  EXPECT_THAT(widths, ElementsAre(32, 16, 24, 48, 64, 0));
}

TEST_F(Resources, VersionBlockFixedPart) {
  const VersionNode root = read_version_block(only(kVersion).data);
  EXPECT_EQ(root.key, "VS_VERSION_INFO");
  // The fixed part is thirteen little-endian 32-bit fields, 52 bytes in all.
  ASSERT_EQ(root.value.size(), 52u);
  const auto v = root.value;
  EXPECT_EQ(le32(v, 0), 0xFEEF04BDu);
  EXPECT_EQ(le32(v, 4), 0x00010000u);
  // Each version is two 32-bit fields with the major part in the high 16 bits, so 0x00010007 reads
  // as 1 and 7; the zero field that follows gives the last two parts.
  EXPECT_EQ(le32(v, 8), 0x00010007u);   // file version 1.7
  EXPECT_EQ(le32(v, 12), 0u);           // .0.0
  EXPECT_EQ(le32(v, 16), 0x00010007u);  // product version
  EXPECT_EQ(le32(v, 20), 0u);
  EXPECT_EQ(le32(v, 24), 0x3Fu);
  EXPECT_EQ(le32(v, 28), 0u);
  EXPECT_EQ(le32(v, 32), 0x00040004u);
  EXPECT_EQ(le32(v, 36), 1u);
  EXPECT_EQ(le32(v, 40), 0u);
  EXPECT_EQ(le32(v, 44), 0u);
  EXPECT_EQ(le32(v, 48), 0u);
}

TEST_F(Resources, VersionStringsAndTranslation) {
  const VersionNode root = read_version_block(only(kVersion).data);
  const VersionNode* strings = root.child("StringFileInfo");
  ASSERT_NE(strings, nullptr);
  ASSERT_EQ(strings->children.size(), 1u);
  const VersionNode& table = strings->children.front();
  // The table key spells the Translation pair below in hexadecimal, 0000 then 04b0, so the two
  // must agree.
  EXPECT_EQ(table.key, "000004b0");
  std::vector<std::pair<std::string, std::string>> values;
  // Entries keep their file order, and ElementsAre checks that order as well as the contents.
  for (const auto& entry : table.children) values.emplace_back(entry.key, entry.text_value());
  EXPECT_THAT(
      values,
      ElementsAre(std::pair<std::string, std::string>{"CompanyName", "vezararizuzevura"},
                  std::pair<std::string, std::string>{"FileDescription", "The Ostrel Dictionary"},
                  std::pair<std::string, std::string>{"FileVersion", "1.7.0"},
                  std::pair<std::string, std::string>{"ProductName", "The Ostrel Dictionary"},
                  std::pair<std::string, std::string>{"ProductVersion", "1.7.0"}));

  const VersionNode* vars = root.child("VarFileInfo");
  ASSERT_NE(vars, nullptr);
  const VersionNode* translation = vars->child("Translation");
  ASSERT_NE(translation, nullptr);
  // The value is one pair of 16-bit values, language then code page, which are the same values the
  // string table's key is built from.
  ASSERT_EQ(translation->value.size(), 4u);
  EXPECT_EQ(le16(translation->value, 0), 0x0000);
  EXPECT_EQ(le16(translation->value, 2), 0x04B0);
}

TEST_F(Resources, ManifestDeclaresOnlyCommonControlsSix) {
  const Resource& manifest = only(kManifest);
  // The text is built from raw bytes, so the comparison covers every byte, spaces included.
  const std::string text(manifest.data.begin(), manifest.data.end());
  EXPECT_EQ(text.size(), 334u);
  const auto committed = read_file(source_path("src/resources/app.manifest"));
  // The resource must be the committed manifest, unchanged.
  EXPECT_EQ(text, std::string(committed.begin(), committed.end()));
  EXPECT_THAT(text, testing::StartsWith(" <assembly xmlns=\"urn:schemas-microsoft-com:asm.v1\" "
                                        "manifestVersion=\"1.0\">  <dependency>"));
  EXPECT_THAT(text, testing::EndsWith("</assembly> "));
  EXPECT_THAT(text, testing::HasSubstr("  name=\"Microsoft.Windows.Common-Controls\"  "
                                       "version=\"6.0.0.0\"  processorArchitecture=\"*\"  "
                                       "publicKeyToken=\"6595b64144ccf1df\"  language=\"*\"  />"));
  // The manifest must be a single line, with no newline anywhere.
  EXPECT_EQ(text.find('\n'), std::string::npos);
  // Each of these strings must be absent, so the manifest declares nothing beyond the
  // common-controls dependency.
  for (const char* absent : {"<?xml", "requestedExecutionLevel", "supportedOS", "dpiAware",
                             "activeCodePage", "longPathAware"}) {
    EXPECT_EQ(text.find(absent), std::string::npos) << absent;
  }
}

}  // namespace
}  // namespace ostrel::config
