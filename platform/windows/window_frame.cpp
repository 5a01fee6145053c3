#include "window_frame.hpp"

#include <cmath>

namespace ostrel::platform {
namespace {

int logical_pixels(double value) {
  if (!std::isfinite(value) || value < 1.0) return 1;
  if (value > 32767.0) return 32767;
  return static_cast<int>(std::lround(value));
}

BYTE over(BYTE top, BYTE bottom, BYTE alpha) {
  return static_cast<BYTE>((top * alpha + bottom * (255 - alpha) + 127) / 255);
}

}  // namespace

WindowFrame window_frame(const WindowSpec& spec) {
  WindowFrame frame;
  // The web view's own window is a child: the parent paints around it only.
  frame.style = WS_CLIPCHILDREN;
  if (spec.fullscreen) {
    frame.style |= WS_POPUP | WS_SYSMENU | WS_MINIMIZEBOX;
    frame.covers_monitor = true;
  } else if (spec.decorations) {
    frame.style |= WS_OVERLAPPEDWINDOW;
    if (!spec.resizable) frame.style &= ~static_cast<DWORD>(WS_THICKFRAME | WS_MAXIMIZEBOX);
  } else {
    // No frame to drag, but the taskbar can still minimise and close it.
    frame.style |= WS_POPUP | WS_SYSMENU | WS_MINIMIZEBOX;
    if (spec.resizable) frame.style |= WS_MAXIMIZEBOX;
  }
  const bool maximised = spec.maximized && !spec.fullscreen;
  // Made maximised, a window shows so without being activated as well.
  if (maximised) frame.style |= WS_MAXIMIZE;
  if (spec.visible) {
    if (maximised) {
      frame.show = spec.focus ? SW_SHOWMAXIMIZED : SW_SHOWNA;
    } else {
      frame.show = spec.focus ? SW_SHOWNORMAL : SW_SHOWNOACTIVATE;
    }
  }
  return frame;
}

SIZE outer_size(const WindowFrame& frame, double width, double height) {
  RECT rect{0, 0, logical_pixels(width), logical_pixels(height)};
  // No menu bar: the frame and the caption are all that surround the content.
  if (!AdjustWindowRectEx(&rect, frame.style & ~static_cast<DWORD>(WS_MAXIMIZE), FALSE,
                          frame.ex_style)) {
    return {rect.right, rect.bottom};
  }
  return {rect.right - rect.left, rect.bottom - rect.top};
}

COLORREF background_colour(const std::optional<Colour>& background, COLORREF base) {
  if (!background) return base;
  const auto& [r, g, b, a] = *background;
  return RGB(over(r, GetRValue(base), a), over(g, GetGValue(base), a), over(b, GetBValue(base), a));
}

}  // namespace ostrel::platform
