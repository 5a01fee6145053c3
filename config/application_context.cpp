#include "application_context.hpp"

#include <string>
#include <utility>

namespace ostrel::config {
namespace {

std::vector<std::filesystem::path> icon_inputs() {
  // The executable's icon group is made from the last one; the window icon
  // from the 32 px image of that same file.
  return {"icons/32x32.png", "icons/128x128.png", "icons/128x128@2x.png", "icons/icon.icns",
          "icons/icon.ico"};
}

}  // namespace

ApplicationContext build_application_context(assets::AssetTable table) {
  return build_application_context(std::move(table), ContextInputs{});
}

ApplicationContext build_application_context(assets::AssetTable table,
                                             const ContextInputs& inputs) {
  // Each value belongs to this function until it is moved into its part; an
  // exception unwinds them in reverse order of construction.
  std::string display_name(kDisplayName);                      // 1
  std::string version(kVersionText);                           // 2
  std::string identifier(kIdentifier);                         // 3
  WindowSettings window = main_window_settings(display_name);  // 4

  ApplicationSection app;  // 5
  app.windows.push_back(std::move(window));

  BuildSection build;                                                     // 6
  build.dev_server_url = must_succeed(parse_url(inputs.dev_server_url));  // 7
  build.frontend_directory = std::filesystem::path(kFrontendDirectory);   // 8

  PackagingSection packaging;  // 9
  packaging.icon_inputs = icon_inputs();
  packaging.webview_installation.kind = WebviewInstallKind::download_bootstrapper;
  packaging.macos_minimum_system_version = "10.13";

  ByteOrderedMap<std::string> plugin_settings;  // 10

  ApplicationConfig config{
      // 11
      .display_name = std::move(display_name),
      .version = std::move(version),
      .identifier = std::move(identifier),
      .app = std::move(app),
      .build = std::move(build),
      .packaging = std::move(packaging),
      .plugin_settings = std::move(plugin_settings),
  };

  std::unique_ptr<const assets::AssetStore> store =  // 12
      std::make_unique<assets::AssetTable>(std::move(table));

  const std::string version_text(inputs.package_version);  // 13
  PackageInformation package{
      .name = config.display_name,
      .version = must_succeed(parse_semantic_version(version_text)),
      .authors = kPackageAuthors,
      .description = kPackageDescription,
      .program_name = kProgramName,
  };

  AccessTables tables = inputs.window_patterns.empty()  // 14
                            ? build_access_tables()
                            : build_access_tables(inputs.window_patterns);
  PermissionAuthority authority(std::move(tables));  // 15

  return ApplicationContext{
      // 16
      .config = std::move(config),       .package = std::move(package),
      .application_icon = std::nullopt,  .default_window_icon = default_window_icon(),
      .authority = std::move(authority), .assets = std::move(store),
      .plugin_scripts = std::nullopt,
  };
  // version_text, the second copy made for the parse, goes last.
}

}  // namespace ostrel::config
