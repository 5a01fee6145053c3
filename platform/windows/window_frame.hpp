// How a window record becomes a native window: its styles, where it goes,
// how it is shown, and the colour it shows before its page paints.
#pragma once

#include <windows.h>

#include <optional>

#include "ostrel/platform/shell.hpp"

namespace ostrel::platform {

struct WindowFrame {
  DWORD style = 0;
  DWORD ex_style = 0;
  bool covers_monitor = false;  // full screen: a frameless window over the whole monitor
  // The ShowWindow command, or nothing while the window stays hidden.
  std::optional<int> show;
};

// The styles and showing of `spec`: a frame with a caption and system menu,
// sizable and maximisable only when resizable, or a bare pop-up without
// decorations or in full screen; maximised and focused as the record says.
// The web view is a child that the window's painting must not cover.
[[nodiscard]] WindowFrame window_frame(const WindowSpec& spec);

// The window's outer size for a content area of `width` × `height` logical
// pixels with `frame`'s styles; the system's coordinates are logical pixels
// for a program that declares no DPI awareness.
[[nodiscard]] SIZE outer_size(const WindowFrame& frame, double width, double height);

// The colour painted before the web view covers the window: `background`
// laid over `base` (the system's window colour) by its alpha.
[[nodiscard]] COLORREF background_colour(const std::optional<Colour>& background, COLORREF base);

}  // namespace ostrel::platform
