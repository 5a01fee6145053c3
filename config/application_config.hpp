#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "byte_order.hpp"
#include "url.hpp"
#include "window_settings.hpp"

namespace ostrel::config {

// The built-in values the whole program agrees on.
inline constexpr std::string_view kDisplayName = "The Ostrel Dictionary";
inline constexpr std::string_view kVersionText = "1.7.0";
// Names the web view's data folder, and with it where local storage lives:
// changing it loses every user's saved words.
inline constexpr std::string_view kIdentifier = "org.ostrel.dictionary";
// The web build's development server; the running program never loads it.
inline constexpr std::string_view kDevServerUrl = "http://localhost:3000";
inline constexpr std::string_view kFrontendDirectory = "../out";

struct SecuritySettings {
  // No policy: no policy header is sent and the asset table's script hashes
  // are not used.
  std::optional<std::string> content_security_policy;
  bool operator==(const SecuritySettings&) const = default;
};

struct ApplicationSection {
  std::vector<WindowSettings> windows;
  SecuritySettings security;
  // Pages never get the shell's functions as a global script object.
  bool global_shell_object = false;
  bool operator==(const ApplicationSection&) const = default;
};

struct BuildSection {
  std::optional<Url> dev_server_url;
  std::optional<std::filesystem::path> frontend_directory;  // relative, as written
  std::optional<std::string> before_dev_command;
  std::optional<std::string> before_build_command;
  bool operator==(const BuildSection&) const = default;
};

// How an installer provides the system web view. Anything but fixed_runtime
// means the host uses the run time installed on the system.
enum class WebviewInstallKind : std::uint8_t {
  download_bootstrapper,
  embedded_bootstrapper,
  offline_installer,
  fixed_runtime,
  skip,
};

struct WebviewInstallation {
  WebviewInstallKind kind = WebviewInstallKind::download_bootstrapper;
  bool silent = true;
  std::optional<std::filesystem::path> fixed_runtime_folder;  // only for fixed_runtime
  bool operator==(const WebviewInstallation&) const = default;
};

// Build-time values for installers; the running program reads only the
// web-view installation kind.
struct PackagingSection {
  std::vector<std::filesystem::path> icon_inputs;
  WebviewInstallation webview_installation;
  std::string windows_minimum_webview_version;  // empty: any
  std::string macos_minimum_system_version;
  std::vector<std::string> linux_package_depends;
  bool operator==(const PackagingSection&) const = default;
};

struct ApplicationConfig {
  std::string display_name;
  std::string version;  // as text; PackageInformation holds it parsed
  std::string identifier;
  ApplicationSection app;
  BuildSection build;
  PackagingSection packaging;
  ByteOrderedMap<std::string> plugin_settings;  // plug-in name -> settings; empty
  bool operator==(const ApplicationConfig&) const = default;
};

}  // namespace ostrel::config
