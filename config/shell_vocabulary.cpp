/*
 * Holds the shell's built-in command names as constexpr arrays of string views, a full list and a
 * default list for each module, binds them into module records and hands those out as spans. The
 * remaining functions build key, permission and default-set texts by joining the given names with
 * fixed prefixes and separators. None of them checks that a name is one of the listed modules or
 * commands.
 */
#include "shell_vocabulary.hpp"

#include <algorithm>
#include <array>

namespace ostrel::config {
namespace {

using Names = std::string_view;

// Each module's full command list is kept alphabetical for reading; the
// default lists are in the order their sets name them. Commands left out of
// a default set are the ones that change or end something outside the page.

constexpr std::array<Names, 15> kAppCommands = {
    "bundle_kind",
    "data_store_ids",
    "default_window_icon",
    "exit",
    "hide",
    "identifier",
    "name",
    "remove_data_store",
    "restart",
    "set_dock_visibility",
    "set_theme",
    "shell_version",
    "show",
    "theme",
    "version",
};
// Each array's size is written by hand and must equal its count of names, since a larger size
// still compiles and pads the array with empty names. The app default set takes 8 of the 15
// commands.
constexpr std::array<Names, 8> kAppDefaults = {
    "version",        "name",        "shell_version", "identifier", "default_window_icon",
    "data_store_ids", "bundle_kind", "theme",
};

constexpr std::array<Names, 4> kEventCommands = {"emit", "emit_to", "listen", "unlisten"};
// The event and image default sets hold every command of their modules and differ from the full
// lists only in order.
constexpr std::array<Names, 4> kEventDefaults = {"listen", "unlisten", "emit", "emit_to"};

constexpr std::array<Names, 5> kImageCommands = {"from_bytes", "from_path", "new", "rgba", "size"};
constexpr std::array<Names, 5> kImageDefaults = {"new", "from_bytes", "from_path", "rgba", "size"};

constexpr std::array<Names, 22> kMenuCommands = {
    "append",
    "close_popup",
    "create_default",
    "get",
    "insert",
    "is_checked",
    "is_enabled",
    "items",
    "new",
    "popup",
    "prepend",
    "remove",
    "remove_at",
    "set_accelerator",
    "set_as_app_menu",
    "set_as_help_menu",
    "set_as_window_menu",
    "set_checked",
    "set_enabled",
    "set_icon",
    "set_text",
    "text",
};
// All 22 menu commands, the set_ and popup ones included, are in the default set.
constexpr std::array<Names, 22> kMenuDefaults = {
    "new",
    "append",
    "prepend",
    "insert",
    "remove",
    "remove_at",
    "items",
    "get",
    "popup",
    "close_popup",
    "create_default",
    "set_as_app_menu",
    "set_as_window_menu",
    "set_as_help_menu",
    "text",
    "set_text",
    "is_enabled",
    "set_enabled",
    "set_accelerator",
    "is_checked",
    "set_checked",
    "set_icon",
};

constexpr std::array<Names, 8> kPathCommands = {
    "basename", "dirname",   "extname", "is_absolute",
    "join",     "normalize", "resolve", "resolve_directory",
};
// All eight path commands are defaults too.
constexpr std::array<Names, 8> kPathDefaults = {
    "resolve_directory", "resolve", "normalize", "join",
    "dirname",           "extname", "basename",  "is_absolute",
};

constexpr std::array<Names, 1> kResourceCommands = {"close"};
constexpr std::array<Names, 1> kResourceDefaults = {"close"};

constexpr std::array<Names, 12> kTrayCommands = {
    "get_by_id",
    "new",
    "rect",
    "remove_by_id",
    "set_icon",
    "set_icon_as_template",
    "set_menu",
    "set_menu_on_left_click",
    "set_temp_dir_path",
    "set_title",
    "set_tooltip",
    "set_visible",
};
// Every one of the 12 tray commands is a default as well.
constexpr std::array<Names, 12> kTrayDefaults = {
    "new",
    "get_by_id",
    "remove_by_id",
    "set_icon",
    "set_menu",
    "set_tooltip",
    "set_title",
    "set_visible",
    "set_temp_dir_path",
    "set_icon_as_template",
    "set_menu_on_left_click",
    "rect",
};

constexpr std::array<Names, 18> kWebviewCommands = {
    "clear_browsing_data",
    "close",
    "create",
    "focus",
    "hide",
    "list",
    "position",
    "print",
    "reparent",
    "set_auto_resize",
    "set_background_colour",
    "set_position",
    "set_size",
    "set_zoom",
    "show",
    "size",
    "toggle_developer_tools",
    "url",
};
// Only four of the 18 webview commands are defaults, all of them reads: list, position, size and
// url.
constexpr std::array<Names, 4> kWebviewDefaults = {"list", "position", "size", "url"};

constexpr std::array<Names, 78> kWindowCommands = {
    "available_monitors",
    "center",
    "close",
    "create",
    "current_monitor",
    "cursor_position",
    "destroy",
    "hide",
    "inner_position",
    "inner_size",
    "is_always_on_top",
    "is_capture_protected",
    "is_closable",
    "is_decorated",
    "is_enabled",
    "is_focused",
    "is_fullscreen",
    "is_in_taskbar",
    "is_maximisable",
    "is_maximised",
    "is_minimisable",
    "is_minimised",
    "is_on_all_desktops",
    "is_resizable",
    "is_visible",
    "list",
    "maximise",
    "minimise",
    "monitor_from_point",
    "outer_position",
    "outer_size",
    "primary_monitor",
    "request_attention",
    "scale_factor",
    "set_always_below",
    "set_always_on_top",
    "set_background_colour",
    "set_badge_count",
    "set_badge_label",
    "set_capture_protected",
    "set_closable",
    "set_cursor_grab",
    "set_cursor_icon",
    "set_cursor_position",
    "set_cursor_visible",
    "set_decorations",
    "set_effects",
    "set_enabled",
    "set_focus",
    "set_focusable",
    "set_fullscreen",
    "set_icon",
    "set_ignore_cursor_events",
    "set_max_size",
    "set_maximisable",
    "set_min_size",
    "set_minimisable",
    "set_on_all_desktops",
    "set_overlay_icon",
    "set_position",
    "set_progress_bar",
    "set_resizable",
    "set_shadow",
    "set_size",
    "set_size_constraints",
    "set_taskbar_visibility",
    "set_theme",
    "set_title",
    "set_title_bar_style",
    "set_work_area_bound",
    "show",
    "start_dragging",
    "start_resize_dragging",
    "theme",
    "title",
    "toggle_maximise",
    "unmaximise",
    "unminimise",
};
// 28 of the 78 window commands: list, scale_factor, the four position and size reads, all fifteen
// is_ queries, title, theme, the four monitor look-ups and cursor_position. No set_ command is
// among them.
constexpr std::array<Names, 28> kWindowDefaults = {
    "list",
    "scale_factor",
    "inner_position",
    "outer_position",
    "inner_size",
    "outer_size",
    "is_fullscreen",
    "is_minimised",
    "is_maximised",
    "is_focused",
    "is_decorated",
    "is_resizable",
    "is_maximisable",
    "is_minimisable",
    "is_closable",
    "is_visible",
    "is_enabled",
    "is_always_on_top",
    "is_on_all_desktops",
    "is_in_taskbar",
    "is_capture_protected",
    "title",
    "theme",
    "current_monitor",
    "primary_monitor",
    "monitor_from_point",
    "available_monitors",
    "cursor_position",
};

constexpr std::array<Names, 1> kLoggingCommands = {"write"};

// Kept sorted by name, so the records come out in module-key order. Each record's spans view the
// arrays above, which have static storage.
constexpr std::array<ModuleVocabulary, 9> kBuiltinModules = {{
    {"app", kAppCommands, kAppDefaults},
    {"event", kEventCommands, kEventDefaults},
    {"image", kImageCommands, kImageDefaults},
    {"menu", kMenuCommands, kMenuDefaults},
    {"path", kPathCommands, kPathDefaults},
    {"resources", kResourceCommands, kResourceDefaults},
    {"tray", kTrayCommands, kTrayDefaults},
    {"webview", kWebviewCommands, kWebviewDefaults},
    {"window", kWindowCommands, kWindowDefaults},
}};

// The same array serves as both lists, so the logging module's default set is its one command,
// write.
constexpr ModuleVocabulary kLoggingModule = {"logging", kLoggingCommands, kLoggingCommands};

// One name for each of the nine built-in modules, in an order of its own that differs from
// kBuiltinModules; logging is not among them.
constexpr std::array<Names, 9> kRootDefaultModules = {
    "path", "event", "window", "webview", "app", "image", "resources", "menu", "tray",
};

// Copies the prefix, then the command with each "_" turned into "-": ("allow-", "set_title") gives
// "allow-set-title", and every other character is kept.
std::string with_prefix(std::string_view prefix, std::string_view command) {
  std::string out(prefix);
  out.reserve(prefix.size() + command.size());
  for (const char c : command) out.push_back(c == '_' ? '-' : c);
  return out;
}

}  // namespace

// The spans refer to static arrays, so callers may keep them for the whole run.
std::span<const ModuleVocabulary> builtin_modules() { return kBuiltinModules; }
const ModuleVocabulary& logging_module() { return kLoggingModule; }
std::span<const std::string_view> root_default_modules() { return kRootDefaultModules; }

std::string builtin_module_key(std::string_view module_name) {
  return std::string(kRootModuleKey) + ":" + std::string(module_name);
}

// Unlike the permission identifiers, the command keeps its underscores: ("window", "set_title")
// gives "builtin:window/set_title".
std::string command_key(std::string_view module_name, std::string_view command) {
  return std::string(kBuiltinCommandPrefix) + std::string(module_name) + "/" + std::string(command);
}

// Both share with_prefix and differ only in the "allow-" or "deny-" prefix.
std::string allow_permission(std::string_view command) { return with_prefix("allow-", command); }
std::string deny_permission(std::string_view command) { return with_prefix("deny-", command); }

// Prefixes "host:" to whatever name is passed, so "path" yields "host:path:default", one of the
// references the root's default set is built from.
std::string default_set_reference(std::string_view module_name) {
  return builtin_module_key(module_name) + ":" + std::string(kDefaultSetIdentifier);
}

}  // namespace ostrel::config
