#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "byte_order.hpp"
#include "wildcard_pattern.hpp"

namespace ostrel::config {

// One permission of a module: allows or denies exactly one command.
struct PermissionEntry {
  std::string identifier;  // equal to its key in the module's map
  std::vector<std::string> allowed_commands;
  std::vector<std::string> denied_commands;

  bool operator==(const PermissionEntry&) const = default;
};

// A named list of permissions. Every module has a default set.
struct PermissionSet {
  std::string identifier;                // "default"
  std::string description;               // empty
  std::vector<std::string> permissions;  // in the set's own order

  bool operator==(const PermissionSet&) const = default;
};

struct PermissionModule {
  PermissionSet default_set;
  ByteOrderedMap<PermissionEntry> permissions;
};

// Module key to module: the root module, the nine built-in modules and the
// logging module. Carried for the whole run; no access check reads it.
using PermissionCatalogue = ByteOrderedMap<PermissionModule>;

// Pages served by the host itself.
struct LocalOrigin {};
// Pages of another origin whose address the pattern matches.
struct RemoteOrigin {
  WildcardPattern url_pattern;
};
using GrantOrigin = std::variant<LocalOrigin, RemoteOrigin>;

// Permission for pages to call one command. A grant applies to a page when
// the origin fits and a web-view pattern matches the web view's label or a
// window pattern matches the window's label (case-sensitively).
struct CommandGrant {
  GrantOrigin origin = LocalOrigin{};
  std::vector<WildcardPattern> window_patterns;
  std::vector<WildcardPattern> webview_patterns;
  std::optional<std::uint64_t> scope_id;
};

// A scope record: values a command may or may not act on. This program
// defines none; the type exists so the tables have their full shape.
struct ScopeRecord {
  std::vector<std::string> allowed;
  std::vector<std::string> denied;
};

using GrantTable = ByteOrderedMap<std::vector<CommandGrant>>;

struct AccessTables {
  PermissionCatalogue catalogue;
  GrantTable grants;                                    // command key -> non-empty list of grants
  GrantTable denied_grants;                             // refused whatever `grants` holds
  std::map<std::uint64_t, ScopeRecord> command_scopes;  // what a grant's scope_id refers to
  ByteOrderedMap<ScopeRecord> module_scopes;
  // When true, commands without the built-in prefix need a grant too.
  bool checks_app_commands = false;
};

// The built-in catalogue: 11 modules, 328 permissions.
PermissionCatalogue build_permission_catalogue();

// The program's tables: the catalogue, one local grant for each command of
// the nine default sets the root module names (92), every grant limited to
// windows matching `window_patterns` (the program passes just "main").
// Throws ContextBuildError if a pattern does not compile.
AccessTables build_access_tables(std::span<const std::string_view> window_patterns);
AccessTables build_access_tables();

}  // namespace ostrel::config
