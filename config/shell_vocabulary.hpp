#pragma once

#include <span>
#include <string>
#include <string_view>

namespace ostrel::config {

// The names of the host shell's built-in functions as page script sees them.
//
// Module keys: the root module is "host"; a built-in module is "host:" and
// its name ("host:window"); the logging module is "logging". Command keys:
// "builtin:" then the module's name, "/" and the command ("builtin:window/
// set_title"). Permission identifiers: "allow-" or "deny-" and the command
// with hyphens for underscores ("allow-set-title").
inline constexpr std::string_view kRootModuleKey = "host";
inline constexpr std::string_view kLoggingModuleKey = "logging";
inline constexpr std::string_view kBuiltinCommandPrefix = "builtin:";
inline constexpr std::string_view kDefaultSetIdentifier = "default";

// The shell's internal command that hands a page the data queued on one of
// its channels; it is answered without a grant.
inline constexpr std::string_view kChannelFetchCommand = "builtin:channel/fetch";

struct ModuleVocabulary {
  std::string_view name;                               // "window"
  std::span<const std::string_view> commands;          // every command of the module
  std::span<const std::string_view> default_commands;  // the default set, in its own order
};

// The nine built-in modules, in module-key order.
std::span<const ModuleVocabulary> builtin_modules();
// The logging module; its default set is not among those the root names.
const ModuleVocabulary& logging_module();
// Names of the modules whose default sets the root module's default set
// names, in the order it names them.
std::span<const std::string_view> root_default_modules();

std::string builtin_module_key(std::string_view module_name);  // "host:window"
std::string command_key(std::string_view module_name, std::string_view command);
std::string allow_permission(std::string_view command);  // "allow-set-title"
std::string deny_permission(std::string_view command);   // "deny-set-title"
// "host:window:default"
std::string default_set_reference(std::string_view module_name);

}  // namespace ostrel::config
