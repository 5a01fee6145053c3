#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace ostrel::config {

// Where a window's web view starts. The alternative held is the kind.
struct WebUrl {  // an http or https URL
  std::string url;
  bool operator==(const WebUrl&) const = default;
};
struct AppPath {  // a path inside the application origin; "index.html" means its root
  std::filesystem::path path;
  bool operator==(const AppPath&) const = default;
};
struct CustomUrl {  // a URL of any other scheme
  std::string url;
  bool operator==(const CustomUrl&) const = default;
};
using StartAddress = std::variant<WebUrl, AppPath, CustomUrl>;

// Sizes and positions are in logical pixels: physical pixels divided by the
// display's scale factor.
struct LogicalSize {
  double width = 0;
  double height = 0;
  bool operator==(const LogicalSize&) const = default;
};
struct LogicalPosition {
  double x = 0;
  double y = 0;
  bool operator==(const LogicalPosition&) const = default;
};
struct Rgba {
  std::uint8_t r = 0, g = 0, b = 0, a = 0;
  bool operator==(const Rgba&) const = default;
};

enum class FrameTheme : std::uint8_t { light, dark };
enum class TitleBarStyle : std::uint8_t { visible, transparent, overlay };
enum class ScrollBarStyle : std::uint8_t { system_default, fluent_overlay };
enum class HiddenThrottling : std::uint8_t { disabled, suspend, throttle };
enum class WindowEffect : std::uint8_t { blur, acrylic, mica, mica_dark, mica_light, tabbed };

// The record of one window. Every setting is stated, in this order, even
// where the value is what the shell assumes when a setting is not given.
// On/off settings are bools; std::nullopt means "not given".
struct WindowSettings {
  std::string label;                                       // 1  names the window for the grants
  bool created_at_start = true;                            // 2  made when the event loop is ready
  StartAddress start_address = AppPath{"index.html"};      // 3
  std::optional<std::string> user_agent;                   // 4  the web view's own
  bool host_handles_drag_drop = true;                      // 5
  bool centred = false;                                    // 6
  std::optional<double> left;                              // 7  with left and top absent,
  std::optional<double> top;                               // 8  the system places the window
  double width = 800.0;                                    // 9  content area; the frame is added
  double height = 600.0;                                   // 10
  std::optional<double> min_width;                         // 11
  std::optional<double> min_height;                        // 12
  std::optional<double> max_width;                         // 13
  std::optional<double> max_height;                        // 14
  std::optional<LogicalSize> keep_inside_work_area;        // 15 margin kept to the work area's edge
  bool resizable = true;                                   // 16
  bool maximisable = true;                                 // 17
  bool minimisable = true;                                 // 18
  bool closable = true;                                    // 19 closing it ends the program
  std::string title;                                       // 20
  bool full_screen = false;                                // 21
  bool focused_at_creation = true;                         // 22
  bool focusable = true;                                   // 23
  bool transparent = false;                                // 24
  bool maximised = false;                                  // 25
  bool visible = true;                                     // 26
  bool system_frame = true;                                // 27 frame and title bar
  bool always_below = false;                               // 28
  bool always_above = false;                               // 29
  bool on_all_desktops = false;                            // 30
  bool capture_protected = false;                          // 31
  bool hidden_from_taskbar = false;                        // 32
  std::optional<std::string> window_class_name;            // 33 the toolkit's own
  std::optional<FrameTheme> frame_theme;                   // 34 neither light nor dark asked for
  TitleBarStyle title_bar_style = TitleBarStyle::visible;  // 35
  std::optional<LogicalPosition> control_buttons_position;  // 36
  bool title_hidden = false;                                // 37
  bool first_click_acts = false;                            // 38
  std::optional<std::string> tab_group;                     // 39
  std::optional<std::string> extra_webview_arguments;       // 40
  bool shadow = true;                                       // 41
  std::optional<std::vector<WindowEffect>> effects;         // 42
  bool private_browsing = false;                            // 43 off: local storage survives runs
  std::optional<std::string> parent_label;                  // 44 absent: a top-level window
  std::optional<std::string> proxy_url;                     // 45
  bool zoom_keys = false;                                   // 46 the page has its own text size
  bool browser_extensions = false;                          // 47
  bool secure_scheme = false;                               // 48 off: the origin never changes
  std::optional<bool> developer_tools;                      // 49 not requested
  std::optional<Rgba> background_colour;                    // 50
  std::optional<HiddenThrottling> hidden_throttling;        // 51 the web view's own policy
  bool scripts_disabled = false;                            // 52 the application is page script
  bool link_previews = true;                                // 53
  bool input_accessory_view_hidden = false;                 // 54
  std::optional<std::filesystem::path> data_folder;         // 55 absent: named after the identifier
  std::optional<std::array<std::uint8_t, 16>> data_store_id;         // 56
  ScrollBarStyle scroll_bar_style = ScrollBarStyle::system_default;  // 57
  std::optional<std::string> activity_name;                          // 58
  std::optional<std::string> created_by_activity;                    // 59
  std::optional<std::string> requested_by_scene;                     // 60
  bool general_autofill = true;                                      // 61

  bool operator==(const WindowSettings&) const = default;
};

// The label of the one window; every access grant names it.
inline constexpr std::string_view kMainWindowLabel = "main";

// The one window of the program: label "main", starting at "index.html",
// titled `title`, 800 x 600, resizable, not centred, placed by the system.
WindowSettings main_window_settings(std::string title);

}  // namespace ostrel::config
