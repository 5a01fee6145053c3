/*
 * Checks the access tables that build_access_tables produces: the catalogue of eleven modules with
 * their permissions and default sets, and the grants derived from the root module's default set. A
 * Catalogue fixture builds the tables afresh for each test, while ModuleSizes repeats the
 * per-module count checks for each row of its parameter table. The expected numbers agree with one
 * another: the permission counts halve to 164 commands, and the granted counts add up to the 92
 * grants checked as a whole. A last test passes a window pattern that does not compile and expects
 * ContextBuildError carrying the compiler's own message.
 */
#include "access_tables.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "parse_result.hpp"
#include "shell_vocabulary.hpp"

namespace ostrel::config {
namespace {

using testing::ElementsAre;
using testing::ElementsAreArray;

// Collects a map's keys in iteration order, so an ordered map's key order can be compared as a
// plain list.
template <typename Map>
std::vector<std::string> keys_of(const Map& map) {
  std::vector<std::string> keys;
  for (const auto& [key, value] : map) keys.push_back(key);
  return keys;
}

// True when keys ascend with bytes compared as unsigned values; comparing plain chars would, where
// char is signed, put bytes from 0x80 up before ASCII.
bool byte_sorted(const std::vector<std::string>& keys) {
  return std::is_sorted(keys.begin(), keys.end(), [](const std::string& a, const std::string& b) {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
      return static_cast<unsigned char>(x) < static_cast<unsigned char>(y);
    });
  });
}

// Keys go in out of order; the expected list puts the empty key first, a key before any key it
// prefixes ("a" before "a-b"), uppercase before lowercase, and bytes from 0x80 up after all ASCII.
TEST(ByteOrder, PrefixFirstThenUnsignedBytes) {
  ByteOrderedMap<int> map;
  for (const char* key : {"b", "\xC3\xA9", "a:b", "a", "A", "a-b", ""}) map.emplace(key, 0);
  EXPECT_THAT(keys_of(map), ElementsAre("", "A", "a", "a-b", "a:b", "b", "\xC3\xA9"));
}

class Catalogue : public testing::Test {
 protected:
  const AccessTables tables = build_access_tables();
};

TEST_F(Catalogue, HoldsElevenModulesInKeyOrder) {
  EXPECT_THAT(keys_of(tables.catalogue),
              ElementsAre("host", "host:app", "host:event", "host:image", "host:menu", "host:path",
                          "host:resources", "host:tray", "host:webview", "host:window", "logging"));
}

// One row of expected counts: the module's permissions, the entries of its default set, and the
// grants whose keys start with its command prefix.
struct ModuleSize {
  std::string_view key;
  std::size_t permissions;
  std::size_t default_set;
  std::size_t granted;
};

class ModuleSizes : public testing::TestWithParam<ModuleSize> {
 protected:
  const AccessTables tables = build_access_tables();
};

TEST_P(ModuleSizes, MatchTheDecision) {
  const auto& expected = GetParam();
  const auto& module = tables.catalogue.at(std::string(expected.key));
  EXPECT_EQ(module.permissions.size(), expected.permissions);
  EXPECT_EQ(module.default_set.permissions.size(), expected.default_set);

  // Each permission is either an "allow-" one with exactly one allowed command or another one with
  // exactly one denied command, so the two kinds split the total evenly; host:app's 30 give 15 of
  // each.
  std::size_t allowing = 0;
  std::size_t denying = 0;
  for (const auto& [id, entry] : module.permissions) {
    EXPECT_EQ(id, entry.identifier);
    const bool allows = id.starts_with("allow-");
    (allows ? allowing : denying)++;
    EXPECT_EQ(entry.allowed_commands.size(), allows ? 1u : 0u) << id;
    EXPECT_EQ(entry.denied_commands.size(), allows ? 0u : 1u) << id;
  }
  EXPECT_EQ(allowing, expected.permissions / 2);
  EXPECT_EQ(denying, expected.permissions / 2);
  EXPECT_TRUE(byte_sorted(keys_of(module.permissions)));

  // The grants under this module's command prefix.
  const std::string name(expected.key.substr(expected.key.find(':') + 1));
  // The module name is what follows the first colon: "host:window" gives "window"; for "host" and
  // "logging" find returns npos, npos + 1 wraps to 0, and the whole key is the name.
  const std::string prefix = command_key(name, "");
  const auto granted = std::count_if(tables.grants.begin(), tables.grants.end(),
                                     [&](const auto& g) { return g.first.starts_with(prefix); });
  EXPECT_EQ(static_cast<std::size_t>(granted), expected.granted);
}

// The permission column sums to 328, which is 164 commands, and the granted column sums to 92;
// "host" has no permissions but nine default entries, and "logging" has a default entry yet no
// grants.
INSTANTIATE_TEST_SUITE_P(
    Modules, ModuleSizes,
    testing::Values(ModuleSize{"host", 0, 9, 0}, ModuleSize{"host:app", 30, 8, 8},
                    ModuleSize{"host:event", 8, 4, 4}, ModuleSize{"host:image", 10, 5, 5},
                    ModuleSize{"host:menu", 44, 22, 22}, ModuleSize{"host:path", 16, 8, 8},
                    ModuleSize{"host:resources", 2, 1, 1}, ModuleSize{"host:tray", 24, 12, 12},
                    ModuleSize{"host:webview", 36, 4, 4}, ModuleSize{"host:window", 156, 28, 28},
                    ModuleSize{"logging", 2, 1, 0}),
    [](const auto& info) {
      // Test names may not contain ':', so "host:app" becomes "host_app".
      std::string name(info.param.key);
      std::replace(name.begin(), name.end(), ':', '_');
      return name;
    });

// Within a module a command may be allowed at most once and denied at most once, and the allowed
// and denied sets must match; summed over modules this gives 164, half of the 328 permissions.
TEST_F(Catalogue, EveryCommandHasOneAllowingAndOneDenyingPermission) {
  std::size_t commands = 0;
  for (const auto& [key, module] : tables.catalogue) {
    std::set<std::string> allowed;
    std::set<std::string> denied;
    for (const auto& [id, entry] : module.permissions) {
      for (const auto& c : entry.allowed_commands) EXPECT_TRUE(allowed.insert(c).second) << c;
      for (const auto& c : entry.denied_commands) EXPECT_TRUE(denied.insert(c).second) << c;
    }
    EXPECT_EQ(allowed, denied) << key;
    commands += allowed.size();
  }
  EXPECT_EQ(commands, 164u);
}

// The identifier writes the command's underscore as a hyphen, while the command list keeps the
// underscore.
TEST_F(Catalogue, PermissionIdentifiersWriteUnderscoresAsHyphens) {
  const auto& window = tables.catalogue.at("host:window");
  const auto& entry = window.permissions.at("allow-set-title");
  EXPECT_THAT(entry.allowed_commands, ElementsAre("set_title"));
  EXPECT_THAT(window.permissions.at("deny-set-title").denied_commands, ElementsAre("set_title"));
}

// The root module owns no permissions; its default set lists the other modules' default sets, and
// ElementsAre checks their order exactly, which differs from the catalogue's key order.
TEST_F(Catalogue, RootDefaultSetNamesTheNineBuiltInSetsInItsOwnOrder) {
  const auto& root = tables.catalogue.at("host");
  EXPECT_TRUE(root.permissions.empty());
  EXPECT_EQ(root.default_set.identifier, "default");
  EXPECT_THAT(root.default_set.permissions,
              ElementsAre("host:path:default", "host:event:default", "host:window:default",
                          "host:webview:default", "host:app:default", "host:image:default",
                          "host:resources:default", "host:menu:default", "host:tray:default"));
}

// The root is skipped because its default set names other modules' sets, not "allow-" permissions
// of its own.
TEST_F(Catalogue, DefaultSetsNameOnlyAllowingPermissionsOfTheirModule) {
  for (const auto& [key, module] : tables.catalogue) {
    if (key == kRootModuleKey) continue;
    EXPECT_EQ(module.default_set.identifier, "default");
    EXPECT_TRUE(module.default_set.description.empty());
    for (const auto& id : module.default_set.permissions) {
      EXPECT_TRUE(id.starts_with("allow-")) << key << " " << id;
      EXPECT_TRUE(module.permissions.contains(id)) << key << " " << id;
    }
  }
}

TEST_F(Catalogue, GrantsAreExactlyTheCommandsOfTheNamedDefaultSets) {
  std::set<std::string> expected;
  const auto& root = tables.catalogue.at("host");
  for (const auto& set_ref : root.default_set.permissions) {
    // A reference such as "host:path:default" loses its last segment to give the module key
    // "host:path", then its first to give the name "path" used in command keys.
    const std::string module_key = set_ref.substr(0, set_ref.rfind(':'));
    const std::string name = module_key.substr(module_key.find(':') + 1);
    const auto& module = tables.catalogue.at(module_key);
    for (const auto& id : module.default_set.permissions) {
      for (const auto& c : module.permissions.at(id).allowed_commands) {
        expected.insert(command_key(name, c));
      }
    }
  }
  const auto keys = keys_of(tables.grants);
  // 92 equals the sum of the granted column in the ModuleSizes rows.
  EXPECT_EQ(keys.size(), 92u);
  EXPECT_EQ(std::set<std::string>(keys.begin(), keys.end()), expected);
}

TEST_F(Catalogue, WalkingTheGrantsYieldsByteOrderGroupedByModule) {
  const auto keys = keys_of(tables.grants);
  EXPECT_TRUE(byte_sorted(keys));
  // app comes first and window last even though the root set names path first, so grants follow
  // byte order of their keys.
  EXPECT_EQ(keys.front(), "builtin:app/bundle_kind");
  EXPECT_EQ(keys.back(), "builtin:window/title");
  // Not the order in which the root set names the modules (path first).
  EXPECT_FALSE(keys.front().starts_with("builtin:path/"));
}

// Each grant key maps to a single local-origin grant bound to the window pattern "main", with no
// web-view patterns and no scope.
TEST_F(Catalogue, EachGrantIsOneLocalGrantForWindowMain) {
  for (const auto& [key, grants] : tables.grants) {
    ASSERT_EQ(grants.size(), 1u) << key;
    const CommandGrant& grant = grants.front();
    EXPECT_TRUE(std::holds_alternative<LocalOrigin>(grant.origin)) << key;
    ASSERT_EQ(grant.window_patterns.size(), 1u) << key;
    EXPECT_EQ(grant.window_patterns.front().text(), "main");
    EXPECT_TRUE(grant.webview_patterns.empty()) << key;
    EXPECT_FALSE(grant.scope_id.has_value()) << key;
  }
}

TEST_F(Catalogue, NothingIsDeniedScopedOrRequiredOfAppCommands) {
  EXPECT_TRUE(tables.denied_grants.empty());
  EXPECT_TRUE(tables.command_scopes.empty());
  EXPECT_TRUE(tables.module_scopes.empty());
  EXPECT_FALSE(tables.checks_app_commands);
}

// This overload compiles the given window patterns; the thrown message must be the fixed prefix
// followed by exactly the text compile reports for the same pattern.
TEST(AccessTablesBuild, APatternThatDoesNotCompileStopsIt) {
  const std::string_view bad[] = {"ma\xFFin"};
  try {
    (void)build_access_tables(bad);
    FAIL() << "expected the build to stop";
  } catch (const ContextBuildError& error) {
    EXPECT_EQ(std::string(error.what()),
              std::string(ContextBuildError::kPrefix) + WildcardPattern::compile(bad[0]).error());
  }
}

}  // namespace
}  // namespace ostrel::config
