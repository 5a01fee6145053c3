#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "application_config.hpp"
#include "assets/asset_table.hpp"
#include "package_information.hpp"
#include "parse_result.hpp"
#include "permission_authority.hpp"
#include "window_icon.hpp"

namespace ostrel::config {

// The one value the host is configured from, built once at start-up and never
// changed. It owns the configuration, the package name and version, the
// permission authority and the heap block holding the asset table; it
// borrows the icon pixels and the package's constant texts.
struct ApplicationContext {
  ApplicationConfig config;
  PackageInformation package;
  std::optional<std::vector<std::uint8_t>> application_icon;  // absent
  WindowIcon default_window_icon;  // 32 x 32, pixels borrowed from constant data
  PermissionAuthority authority;
  std::unique_ptr<const assets::AssetStore> assets;             // the moved AssetTable
  std::optional<std::vector<std::string_view>> plugin_scripts;  // absent
};

// Builds the context from the built-in values, moving `table` into a heap
// block of its own. Call it once, on the context-creation thread.
//
// Failure: with the built-in values it cannot fail. Should a parse or a
// pattern compile fail anyway, it throws ContextBuildError (what(): "a result
// that had to be a success was an error: " and the parser's description;
// where(): the place that insisted on success). Everything built so far,
// the moved table included, has been released by the time it reaches the
// caller, so no partial context exists. std::bad_alloc is left to end the
// process.
ApplicationContext build_application_context(assets::AssetTable table);

// The inputs that the construction parses or compiles. Tests replace them to
// drive the failure paths; the program only uses the defaults.
struct ContextInputs {
  std::string_view dev_server_url = kDevServerUrl;
  std::string_view package_version = kVersionText;
  std::span<const std::string_view> window_patterns;  // empty: just "main"
};
ApplicationContext build_application_context(assets::AssetTable table, const ContextInputs& inputs);

}  // namespace ostrel::config
