/*
 * Builds the permission catalogue and the grant tables from the shell's vocabulary. module_of
 * turns one module's vocabulary into a default set of allow names and a map holding an allow entry
 * and a deny entry per command. build_permission_catalogue adds a root module whose default set
 * refers to other modules, then the built-in and logging modules. build_access_tables then gives
 * one local grant to each distinct command key reached through the root's default modules.
 */
#include "access_tables.hpp"

#include <algorithm>
#include <stdexcept>

#include "parse_result.hpp"
#include "shell_vocabulary.hpp"
#include "window_settings.hpp"

namespace ostrel::config {
namespace {

PermissionModule module_of(const ModuleVocabulary& vocabulary) {
  PermissionModule module;
  module.default_set.identifier = std::string(kDefaultSetIdentifier);
  for (const auto command : vocabulary.default_commands) {
    module.default_set.permissions.push_back(allow_permission(command));
  }

  std::vector<PermissionEntry> entries;
  // Each command yields two entries, an allow and a deny, hence twice the command count.
  entries.reserve(vocabulary.commands.size() * 2);
  for (const auto command : vocabulary.commands) {
    entries.push_back({allow_permission(command), {std::string(command)}, {}});
    entries.push_back({deny_permission(command), {}, {std::string(command)}});
  }
  // Added in key order, so every insertion lands at the end.
  std::sort(entries.begin(), entries.end(),
            [](const auto& a, const auto& b) { return ByteOrder{}(a.identifier, b.identifier); });
  for (auto& entry : entries) {
    // The key is copied rather than moved so the stored entry keeps an identifier equal to its
    // key.
    std::string key = entry.identifier;
    module.permissions.emplace_hint(module.permissions.end(), std::move(key), std::move(entry));
  }
  return module;
}

const ModuleVocabulary& builtin_module_named(std::string_view name) {
  for (const auto& module : builtin_modules()) {
    if (module.name == name) return module;
  }
  // A root default module missing from builtin_modules throws, so the tables are never built from
  // a partial vocabulary.
  throw std::logic_error("root default set names an unknown module");
}

}  // namespace

PermissionCatalogue build_permission_catalogue() {
  PermissionCatalogue catalogue;

  PermissionModule root;
  root.default_set.identifier = std::string(kDefaultSetIdentifier);
  for (const auto name : root_default_modules()) {
    root.default_set.permissions.push_back(default_set_reference(name));
  }
  catalogue.emplace(std::string(kRootModuleKey), std::move(root));
  for (const auto& module : builtin_modules()) {
    catalogue.emplace(builtin_module_key(module.name), module_of(module));
  }
  catalogue.emplace(std::string(kLoggingModuleKey), module_of(logging_module()));
  return catalogue;
}

AccessTables build_access_tables(std::span<const std::string_view> window_patterns) {
  AccessTables tables;
  tables.catalogue = build_permission_catalogue();

  // The decision resolved: every command that a default set named by the
  // root module allows, once, in key order.
  std::vector<std::string> keys;
  for (const auto name : root_default_modules()) {
    for (const auto command : builtin_module_named(name).default_commands) {
      keys.push_back(command_key(name, command));
    }
  }
  std::sort(keys.begin(), keys.end(), ByteOrder{});
  // Removing duplicates after sorting gives a command named by two default sets a single grant.
  keys.erase(std::unique(keys.begin(), keys.end()), keys.end());

  for (auto& key : keys) {
    CommandGrant grant;
    for (const auto pattern : window_patterns) {
      // Each grant compiles its own copies of the patterns, and a pattern that fails to compile
      // throws through must_succeed.
      grant.window_patterns.push_back(must_succeed(WildcardPattern::compile(pattern)));
    }
    std::vector<CommandGrant> list;
    list.push_back(std::move(grant));
    // Keys are already in byte order, so the end hint is correct. Moving out of keys is fine
    // because the vector is not read again.
    tables.grants.emplace_hint(tables.grants.end(), std::move(key), std::move(list));
  }
  // With this flag off, local pages reach the application's own commands without needing a grant.
  tables.checks_app_commands = false;
  return tables;
}

AccessTables build_access_tables() {
  // The no-argument form limits every grant to the window labelled kMainWindowLabel.
  const std::string_view main_only[] = {kMainWindowLabel};
  return build_access_tables(main_only);
}

}  // namespace ostrel::config
