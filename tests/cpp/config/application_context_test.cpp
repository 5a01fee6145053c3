/*
 * Checks the ApplicationContext that build_application_context assembles from an asset table and
 * optional ContextInputs: the configuration values, the package record, the default window icon,
 * the asset store and the authority over the access tables. The Context fixture builds one context
 * per test from a one-entry table, and the tests compare data addresses to show what is borrowed
 * rather than copied. Further tests build twice to compare values, check the icon record's size
 * rules, and run a table of bad inputs through the build, expecting ContextBuildError with the
 * parser's own description and no context handed back.
 */
#include "application_context.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>

#include "semantic_version.hpp"
#include "url.hpp"
#include "wildcard_pattern.hpp"

namespace ostrel::config {
namespace {

using testing::ElementsAre;

// Stands in for a stored stream: the context never decodes anything.
constexpr std::array<std::uint8_t, 3> kBytes = {1, 2, 3};
// One entry whose data views kBytes, so a later test can compare the listed data's address with
// kBytes.data().
const std::array<assets::AssetEntry, 1> kEntries = {{{"/index.html", kBytes}}};

assets::AssetTable fixture_table() { return assets::AssetTable(kEntries, {}); }

class Context : public testing::Test {
 protected:
  const ApplicationContext context = build_application_context(fixture_table());
  const ApplicationConfig& config = context.config;
};

TEST_F(Context, DisplayNameInThreeSeparateCopies) {
  ASSERT_EQ(config.app.windows.size(), 1u);
  const std::string& title = config.app.windows.front().title;
  EXPECT_EQ(config.display_name, "The Ostrel Dictionary");
  EXPECT_EQ(title, config.display_name);
  EXPECT_EQ(context.package.name, config.display_name);
  // Distinct data pointers show that the title, the display name and the package name are separate
  // strings holding equal text.
  EXPECT_NE(title.data(), config.display_name.data());
  EXPECT_NE(context.package.name.data(), config.display_name.data());
  EXPECT_NE(context.package.name.data(), title.data());
}

TEST_F(Context, VersionAsTextAndParsed) {
  EXPECT_EQ(config.version, "1.7.0");
  // The parsed form of "1.7.0", with empty pre-release and build parts.
  EXPECT_EQ(context.package.version, (SemanticVersion{1, 7, 0, {}, {}}));
  EXPECT_TRUE(context.package.version.pre_release.empty());
  EXPECT_TRUE(context.package.version.build.empty());
}

TEST_F(Context, IdentifierNamesTheDataFolder) {
  EXPECT_EQ(config.identifier, "org.ostrel.dictionary");
}

TEST_F(Context, HoldsTheOneMainWindow) {
  ASSERT_EQ(config.app.windows.size(), 1u);
  EXPECT_EQ(config.app.windows.front(), main_window_settings("The Ostrel Dictionary"));
  EXPECT_EQ(config.app.windows.front().label, "main");
}

TEST_F(Context, SetsNoPolicyAndExposesNoGlobalObject) {
  EXPECT_FALSE(config.app.security.content_security_policy.has_value());
  EXPECT_FALSE(config.app.global_shell_object);
  EXPECT_TRUE(config.plugin_settings.empty());
}

TEST_F(Context, BuildSection) {
  ASSERT_TRUE(config.build.dev_server_url.has_value());
  // The stored address is compared with what parse_url makes of the same text, so this checks the
  // parsed Url rather than a string.
  EXPECT_EQ(*config.build.dev_server_url, parse_url("http://localhost:3000").value());
  ASSERT_TRUE(config.build.frontend_directory.has_value());
  // generic_string writes separators as '/', so this comparison does not depend on the platform's
  // separator.
  EXPECT_EQ(config.build.frontend_directory->generic_string(), "../out");
  EXPECT_TRUE(config.build.frontend_directory->is_relative());
  EXPECT_FALSE(config.build.before_build_command || config.build.before_dev_command);
}

TEST_F(Context, PackagingIconInputsInOrder) {
  std::vector<std::string> inputs;
  for (const auto& p : config.packaging.icon_inputs) inputs.push_back(p.generic_string());
  EXPECT_THAT(inputs, ElementsAre("icons/32x32.png", "icons/128x128.png", "icons/128x128@2x.png",
                                  "icons/icon.icns", "icons/icon.ico"));
  // The host uses the system's web-view run time, never a folder of its own.
  EXPECT_NE(config.packaging.webview_installation.kind, WebviewInstallKind::fixed_runtime);
  EXPECT_FALSE(config.packaging.webview_installation.fixed_runtime_folder.has_value());
}

TEST_F(Context, PackageTexts) {
  EXPECT_EQ(context.package.program_name, "app");
  EXPECT_EQ(context.package.authors, kPackageAuthors);
  EXPECT_EQ(context.package.description, kPackageDescription);
}

TEST_F(Context, NoApplicationIconAndNoPageScripts) {
  EXPECT_FALSE(context.application_icon.has_value());
  EXPECT_FALSE(context.plugin_scripts.has_value());
}

// 32 by 32 pixels at four bytes each make 4096 bytes; a borrowing icon shares the address of
// default_window_icon_pixels().
TEST_F(Context, DefaultWindowIconBorrowsTheConstantPixels) {
  const WindowIcon& icon = context.default_window_icon;
  EXPECT_EQ(icon.width(), 32u);
  EXPECT_EQ(icon.height(), 32u);
  EXPECT_EQ(icon.rgba().size(), 4096u);
  EXPECT_TRUE(icon.borrowed());
  EXPECT_EQ(icon.rgba().data(), default_window_icon_pixels().data());
}

TEST_F(Context, TheAssetTableIsReachedThroughTheStore) {
  ASSERT_NE(context.assets, nullptr);
  const auto listed = context.assets->list_assets();
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_EQ(listed.front().path, "/index.html");
  // The listed data points at kBytes itself, so the store hands out views of the table's bytes.
  EXPECT_EQ(listed.front().data.data(), kBytes.data());
}

// 92 grants and 11 modules match the access table tests; "builtin:window/title" is granted to
// window "main" from a local page, so the check lets the built-in run.
TEST_F(Context, TheAuthorityHoldsTheAccessTables) {
  EXPECT_EQ(context.authority.tables().grants.size(), 92u);
  EXPECT_EQ(context.authority.tables().catalogue.size(), 11u);
  const CallingPage page{PageOrigin::local, "http://x/", "main", "main"};
  EXPECT_EQ(context.authority.check("builtin:window/title", page).verdict, Verdict::run_builtin);
}

TEST(ContextBuild, TwoBuildsHaveTheSameValues) {
  const ApplicationContext a = build_application_context(fixture_table());
  // The second build uses an empty asset table, so equal configs show that the config does not
  // depend on the assets.
  const ApplicationContext b = build_application_context(assets::AssetTable{});
  EXPECT_EQ(a.config, b.config);
  EXPECT_EQ(a.package.name, b.package.name);
  EXPECT_EQ(a.package.version, b.package.version);
  EXPECT_TRUE(std::ranges::equal(a.default_window_icon.rgba(), b.default_window_icon.rgba()));
  EXPECT_EQ(a.authority.tables().grants.size(), b.authority.tables().grants.size());
}

// The inner block builds and destroys a context; the copy taken beforehand must still equal the
// constant pixels, so releasing the borrowing icon leaves them as they were.
TEST(ContextBuild, ReleasingTheContextLeavesTheIconPixelsAlone) {
  const auto pixels = default_window_icon_pixels();
  const std::vector<std::uint8_t> before(pixels.begin(), pixels.end());
  { const ApplicationContext context = build_application_context(fixture_table()); }
  EXPECT_TRUE(std::ranges::equal(before, default_window_icon_pixels()));
}

TEST(WindowIconRecord, CanOwnItsPixelsAndChecksTheirSize) {
  // 2 by 2 RGBA pixels need 16 bytes; 15 bytes, or 32 by 31 (3968 bytes) against the 4096 constant
  // pixels, must throw invalid_argument.
  const WindowIcon owned = WindowIcon::owning(std::vector<std::uint8_t>(16, 7), 2, 2);
  EXPECT_FALSE(owned.borrowed());
  EXPECT_EQ(owned.rgba().size(), 16u);
  EXPECT_THROW((void)WindowIcon::owning(std::vector<std::uint8_t>(15), 2, 2),
               std::invalid_argument);
  EXPECT_THROW((void)WindowIcon::borrowing(default_window_icon_pixels(), 32, 31),
               std::invalid_argument);
}

// The construction stops with the parser's own description behind a fixed
// prefix, and nothing of the partial context reaches the caller.
struct BadInput {
  std::string_view name;
  ContextInputs inputs;
  std::string parser_description;
};

std::vector<BadInput> bad_inputs() {
  // Static, so the array lives on after this function returns for any view of it the inputs keep.
  static const std::string_view bad_pattern[] = {"ma\xFFin"};
  std::vector<BadInput> cases;
  ContextInputs url;
  url.dev_server_url = "localhost 3000";
  // Each expected description comes from the parser itself on the same text, so the test pins the
  // wrapping and not the parser's wording.
  cases.push_back({"url", url, parse_url(url.dev_server_url).error()});
  ContextInputs version;
  // "1.7" lacks the patch number a semantic version needs.
  version.package_version = "1.7";
  cases.push_back({"version", version, parse_semantic_version(version.package_version).error()});
  ContextInputs pattern;
  pattern.window_patterns = bad_pattern;
  cases.push_back({"pattern", pattern, WildcardPattern::compile(bad_pattern[0]).error()});
  return cases;
}

class FailedBuild : public testing::TestWithParam<BadInput> {};

// received is filled only if the build returns; a throw leaves it empty, which the last check
// confirms.
TEST_P(FailedBuild, ReportsThatASuccessWasAnError) {
  std::optional<ApplicationContext> received;
  try {
    received.emplace(build_application_context(fixture_table(), GetParam().inputs));
    FAIL() << "expected the construction to stop";
  } catch (const ContextBuildError& error) {
    EXPECT_EQ(std::string(error.what()),
              "a result that had to be a success was an error: " + GetParam().parser_description);
    EXPECT_FALSE(GetParam().parser_description.empty());
    // where() records a source location, whose file name must be a .cpp file.
    EXPECT_THAT(error.where().file_name(), testing::HasSubstr(".cpp"));
  }
  EXPECT_FALSE(received.has_value());
}

INSTANTIATE_TEST_SUITE_P(Inputs, FailedBuild, testing::ValuesIn(bad_inputs()),
                         [](const auto& info) { return std::string(info.param.name); });

// An empty ContextInputs must give the same config as the overload taking no inputs.
TEST(ContextBuild, TheBuiltInInputsAreTheDefaults) {
  const ApplicationContext a = build_application_context(fixture_table(), ContextInputs{});
  const ApplicationContext b = build_application_context(fixture_table());
  EXPECT_EQ(a.config, b.config);
}

}  // namespace
}  // namespace ostrel::config
