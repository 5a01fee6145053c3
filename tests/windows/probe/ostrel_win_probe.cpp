// Reads and drives the live windows of the session it runs in, for the suite
// that checks the Windows program from the outside. The program's windows
// belong to another process, so everything here goes through the window
// manager's own calls and cross-process messages, the way another program on
// the desktop would see them. Every answer is one JSON value on standard
// output; the exit status is 0 when the request was met, 1 when it was not
// (no such window, a timeout), 2 for a bad command line.
//
//   list [--pid P] [--all]              top-level windows (visible ones unless --all)
//   wait [--title T] [--class C] [--pid P] [--timeout MS] [--gone]
//                                       the first visible window that matches, or,
//                                       with --gone, until none matches
//   dump HWND                           one window: class, title, styles, owner, menu,
//                                       rectangles, DPI, icon pixels, child controls
//   close HWND                          WM_SYSCOMMAND/SC_CLOSE, as the close box does
//   press HWND [ID]                     BM_CLICK on the dialog's button ID (IDOK)
//   command HWND [ID]                   WM_COMMAND ID (IDOK) to the window itself
//   key HWND VK                         WM_KEYDOWN/WM_KEYUP to the window's focus
//   pixels X Y W H                      what the screen shows there, as RGBA
//   serve                               the commands above, one a line on standard
//                                       input (arguments separated by tabs); after
//                                       each answer a line "=STATUS"
//
// HWND is given as the decimal or 0x hex number that list and wait print.
//
// A suite runs one `serve` for its whole length rather than a probe per
// question: one wine start instead of one per question.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace ostrel::probe {
namespace {

// ----- JSON output -----------------------------------------------------------

std::string utf8(std::wstring_view text) {
  if (text.empty()) return {};
  const int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr,
                                    0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n,
                      nullptr, nullptr);
  return out;
}

std::string quoted(std::string_view text) {
  std::string out = "\"";
  for (const char c : text) {
    const auto u = static_cast<unsigned char>(c);
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (u < 0x20) {
          char escaped[8];
          std::snprintf(escaped, sizeof escaped, "\\u%04x", u);
          out += escaped;
        } else {
          out += c;
        }
    }
  }
  return out + "\"";
}

std::string quoted(std::wstring_view text) { return quoted(utf8(text)); }

// Builds one JSON object, members in the order they are added.
class Object {
 public:
  Object& raw(std::string_view key, std::string_view json) {
    text_ += text_.size() > 1 ? "," : "";
    text_.append(quoted(key)).append(":").append(json);
    return *this;
  }
  Object& str(std::string_view key, std::wstring_view value) { return raw(key, quoted(value)); }
  Object& str(std::string_view key, std::string_view value) { return raw(key, quoted(value)); }
  Object& num(std::string_view key, long long value) { return raw(key, std::to_string(value)); }
  Object& flag(std::string_view key, bool value) { return raw(key, value ? "true" : "false"); }
  std::string done() const { return text_ + "}"; }

 private:
  std::string text_ = "{";
};

std::string array(std::span<const std::string> items) {
  std::string out = "[";
  for (std::size_t i = 0; i < items.size(); ++i) out.append(i ? "," : "").append(items[i]);
  return out + "]";
}

void emit(std::string_view json) {
  std::fwrite(json.data(), 1, json.size(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

// ----- Handles ---------------------------------------------------------------

// GDI objects the probe makes for itself; icons it is handed stay the owner's.
class Bitmap {
 public:
  explicit Bitmap(HBITMAP h) : h_(h) {}
  Bitmap(const Bitmap&) = delete;
  Bitmap& operator=(const Bitmap&) = delete;
  ~Bitmap() {
    if (h_) DeleteObject(h_);
  }
  HBITMAP get() const { return h_; }

 private:
  HBITMAP h_;
};

class ScreenDc {
 public:
  ScreenDc() : dc_(GetDC(nullptr)) {}
  ScreenDc(const ScreenDc&) = delete;
  ScreenDc& operator=(const ScreenDc&) = delete;
  ~ScreenDc() {
    if (dc_) ReleaseDC(nullptr, dc_);
  }
  HDC get() const { return dc_; }

 private:
  HDC dc_;
};

class MemoryDc {
 public:
  explicit MemoryDc(HDC like) : dc_(CreateCompatibleDC(like)) {}
  MemoryDc(const MemoryDc&) = delete;
  MemoryDc& operator=(const MemoryDc&) = delete;
  ~MemoryDc() {
    if (dc_) DeleteDC(dc_);
  }
  HDC get() const { return dc_; }

 private:
  HDC dc_;
};

// ----- Reading windows -------------------------------------------------------

std::string handle_text(HWND window) {
  return std::to_string(reinterpret_cast<std::uintptr_t>(window));
}

std::wstring class_of(HWND window) {
  wchar_t name[256] = {};
  GetClassNameW(window, name, 256);
  return name;
}

// WM_GETTEXT crosses processes (the system copies the text back); a window
// whose thread hangs gets two seconds.
std::wstring text_of(HWND window) {
  DWORD_PTR length = 0;
  if (!SendMessageTimeoutW(window, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, 2000, &length)) {
    return {};
  }
  std::wstring text(length + 1, L'\0');
  DWORD_PTR copied = 0;
  SendMessageTimeoutW(window, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()),
                      SMTO_ABORTIFHUNG, 2000, &copied);
  text.resize(copied);
  return text;
}

DWORD pid_of(HWND window) {
  DWORD pid = 0;
  GetWindowThreadProcessId(window, &pid);
  return pid;
}

std::string rect_json(const RECT& r) {
  return Object()
      .num("left", r.left)
      .num("top", r.top)
      .num("right", r.right)
      .num("bottom", r.bottom)
      .num("width", r.right - r.left)
      .num("height", r.bottom - r.top)
      .done();
}

std::string summary(HWND window) {
  return Object()
      .raw("hwnd", handle_text(window))
      .num("pid", pid_of(window))
      .str("class", class_of(window))
      .str("title", text_of(window))
      .flag("visible", IsWindowVisible(window) != FALSE)
      .done();
}

std::vector<HWND> top_level_windows() {
  std::vector<HWND> found;
  EnumWindows(
      [](HWND window, LPARAM into) -> BOOL {
        reinterpret_cast<std::vector<HWND>*>(into)->push_back(window);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&found));
  return found;
}

std::vector<HWND> child_windows(HWND parent) {
  std::vector<HWND> found;
  EnumChildWindows(
      parent,
      [](HWND window, LPARAM into) -> BOOL {
        reinterpret_cast<std::vector<HWND>*>(into)->push_back(window);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&found));
  return found;
}

// An icon's pixels as straight-alpha RGBA rows, top row first, in hex. Icon
// colour bitmaps of 32 bits carry their own alpha; older ones without it
// take their transparency from the mask.
std::string icon_json(HICON icon, std::string_view source) {
  ICONINFO info{};
  if (!icon) return Object().str("source", source).flag("present", false).done();
  if (!GetIconInfo(icon, &info)) {
    // Under wine an icon made by another process fails here (1402, an
    // invalid icon handle): its bitmaps stay in the process that made it.
    return Object()
        .str("source", source)
        .flag("present", false)
        .num("error", GetLastError())
        .done();
  }
  const Bitmap colour(info.hbmColor);
  const Bitmap mask(info.hbmMask);
  BITMAP shape{};
  GetObjectW(colour.get() ? colour.get() : mask.get(), sizeof shape, &shape);
  const int width = shape.bmWidth;
  // A monochrome icon keeps its AND and XOR masks one above the other.
  const int height = colour.get() ? shape.bmHeight : shape.bmHeight / 2;

  BITMAPINFO format{};
  format.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  format.bmiHeader.biWidth = width;
  format.bmiHeader.biHeight = -height;  // top row first
  format.bmiHeader.biPlanes = 1;
  format.bmiHeader.biBitCount = 32;
  format.bmiHeader.biCompression = BI_RGB;
  const ScreenDc dc;
  const auto count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
  std::vector<std::uint8_t> bgra(count * 4);
  std::vector<std::uint8_t> and_mask(count * 4);
  const bool read_colour =
      colour.get() && GetDIBits(dc.get(), colour.get(), 0, static_cast<UINT>(height), bgra.data(),
                                &format, DIB_RGB_COLORS) != 0;
  const bool read_mask = GetDIBits(dc.get(), mask.get(), 0, static_cast<UINT>(height),
                                   and_mask.data(), &format, DIB_RGB_COLORS) != 0;

  bool has_alpha = false;
  for (std::size_t i = 0; read_colour && i < count; ++i) has_alpha |= bgra[i * 4 + 3] != 0;
  static constexpr char kHex[] = "0123456789abcdef";
  std::string hex;
  hex.reserve(count * 8);
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint8_t* p = &bgra[i * 4];
    const bool masked_out = read_mask && and_mask[i * 4] != 0;
    const std::uint8_t alpha = has_alpha ? p[3] : (masked_out ? 0 : 255);
    for (const std::uint8_t byte : {p[2], p[1], p[0], alpha}) {
      hex += kHex[byte >> 4];
      hex += kHex[byte & 15];
    }
  }
  return Object()
      .str("source", source)
      .flag("present", read_colour || read_mask)
      .num("width", width)
      .num("height", height)
      .flag("alpha", has_alpha)
      .str("rgba", hex)
      .done();
}

// What the screen shows inside a rectangle, as RGBA rows (alpha 255): how
// an icon of another process can be seen under wine.
std::string screen_json(const RECT& rect) {
  const int width = rect.right - rect.left;
  const int height = rect.bottom - rect.top;
  if (width <= 0 || height <= 0)
    return Object().str("source", "screen").flag("present", false).done();
  const ScreenDc screen;
  const MemoryDc memory(screen.get());
  BITMAPINFO format{};
  format.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  format.bmiHeader.biWidth = width;
  format.bmiHeader.biHeight = -height;
  format.bmiHeader.biPlanes = 1;
  format.bmiHeader.biBitCount = 32;
  format.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  const Bitmap section(CreateDIBSection(screen.get(), &format, DIB_RGB_COLORS, &bits, nullptr, 0));
  bool copied = false;
  if (memory.get() && section.get() && bits) {
    const HGDIOBJ previous = SelectObject(memory.get(), section.get());
    copied =
        BitBlt(memory.get(), 0, 0, width, height, screen.get(), rect.left, rect.top, SRCCOPY) != 0;
    GdiFlush();
    SelectObject(memory.get(), previous);
  }
  if (!copied) return Object().str("source", "screen").flag("present", false).done();
  static constexpr char kHex[] = "0123456789abcdef";
  const auto* bgra = static_cast<const std::uint8_t*>(bits);
  std::string hex;
  const auto count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
  hex.reserve(count * 8);
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint8_t* p = &bgra[i * 4];
    for (const std::uint8_t byte : {p[2], p[1], p[0], std::uint8_t{255}}) {
      hex += kHex[byte >> 4];
      hex += kHex[byte & 15];
    }
  }
  return Object()
      .str("source", "screen")
      .flag("present", true)
      .num("width", width)
      .num("height", height)
      .flag("alpha", false)
      .str("rgba", hex)
      .done();
}

// The icon the window shows: the one set on it, big then small, else its
// class's. WM_GETICON answers with a handle that is valid in every process.
std::string window_icon_json(HWND window) {
  const struct {
    WPARAM which;
    std::string_view name;
  } kinds[] = {{ICON_BIG, "WM_GETICON big"},
               {ICON_SMALL, "WM_GETICON small"},
               {ICON_SMALL2, "WM_GETICON small2"}};
  for (const auto& kind : kinds) {
    DWORD_PTR icon = 0;
    if (SendMessageTimeoutW(window, WM_GETICON, kind.which, 0, SMTO_ABORTIFHUNG, 2000, &icon) &&
        icon) {
      return icon_json(reinterpret_cast<HICON>(icon), kind.name);
    }
  }
  if (const auto icon = GetClassLongPtrW(window, GCLP_HICON)) {
    return icon_json(reinterpret_cast<HICON>(icon), "class icon");
  }
  if (const auto icon = GetClassLongPtrW(window, GCLP_HICONSM)) {
    return icon_json(reinterpret_cast<HICON>(icon), "class small icon");
  }
  return icon_json(nullptr, "none");
}

std::string styles_json(HWND window) {
  const auto style = static_cast<DWORD>(GetWindowLongPtrW(window, GWL_STYLE));
  const auto ex = static_cast<DWORD>(GetWindowLongPtrW(window, GWL_EXSTYLE));
  return Object()
      .num("style", style)
      .num("exstyle", ex)
      .flag("caption", (style & WS_CAPTION) == WS_CAPTION)
      .flag("thick_frame", style & WS_THICKFRAME)
      .flag("maximize_box", style & WS_MAXIMIZEBOX)
      .flag("minimize_box", style & WS_MINIMIZEBOX)
      .flag("system_menu", style & WS_SYSMENU)
      .flag("popup", style & WS_POPUP)
      .flag("child", style & WS_CHILD)
      .flag("visible", style & WS_VISIBLE)
      .flag("disabled", style & WS_DISABLED)
      .flag("topmost", ex & WS_EX_TOPMOST)
      .flag("tool_window", ex & WS_EX_TOOLWINDOW)
      .flag("app_window", ex & WS_EX_APPWINDOW)
      .flag("modal_frame", ex & WS_EX_DLGMODALFRAME)
      .done();
}

// GetDpiForWindow exists from Windows 10 on; older systems (and some wine
// versions) lack it, and then the answer is null.
std::string dpi_json(HWND window) {
  using GetDpi = UINT(WINAPI*)(HWND);
  const HMODULE user32 = GetModuleHandleW(L"user32.dll");
  const auto get = user32 ? reinterpret_cast<GetDpi>(
                                reinterpret_cast<void*>(GetProcAddress(user32, "GetDpiForWindow")))
                          : nullptr;
  return get ? std::to_string(get(window)) : "null";
}

std::string control_json(HWND control) {
  RECT rect{};
  GetWindowRect(control, &rect);
  const auto style = static_cast<DWORD>(GetWindowLongPtrW(control, GWL_STYLE));
  const std::wstring name = class_of(control);
  Object out;
  out.raw("hwnd", handle_text(control))
      .str("class", name)
      .num("id", GetDlgCtrlID(control))
      .str("text", text_of(control))
      .num("style", style)
      .flag("visible", IsWindowVisible(control) != FALSE)
      .flag("enabled", IsWindowEnabled(control) != FALSE)
      .raw("rect", rect_json(rect));
  // A static control that shows an icon hands it out with STM_GETICON.
  if (_wcsicmp(name.c_str(), L"Static") == 0 && (style & SS_TYPEMASK) == SS_ICON) {
    DWORD_PTR icon = 0;
    SendMessageTimeoutW(control, STM_GETICON, 0, 0, SMTO_ABORTIFHUNG, 2000, &icon);
    out.raw("icon", icon_json(reinterpret_cast<HICON>(icon), "STM_GETICON"));
    out.raw("shown", screen_json(rect));
  }
  return out.done();
}

std::string dump(HWND window) {
  RECT client{};
  GetClientRect(window, &client);
  RECT outer{};
  GetWindowRect(window, &outer);
  std::vector<std::string> controls;
  for (const HWND child : child_windows(window)) controls.push_back(control_json(child));
  const HWND owner = GetWindow(window, GW_OWNER);
  return Object()
      .raw("hwnd", handle_text(window))
      .num("pid", pid_of(window))
      .str("class", class_of(window))
      .str("title", text_of(window))
      .raw("styles", styles_json(window))
      .raw("owner", owner ? handle_text(owner) : "null")
      .flag("menu", GetMenu(window) != nullptr)
      .raw("client_rect", rect_json(client))
      .raw("window_rect", rect_json(outer))
      .raw("dpi", dpi_json(window))
      .raw("icon", window_icon_json(window))
      .raw("controls", array(controls))
      .done();
}

// ----- Command line ----------------------------------------------------------

struct Filter {
  std::optional<std::wstring> title;
  std::optional<std::wstring> class_name;
  std::optional<DWORD> pid;
  bool all = false;

  bool matches(HWND window) const {
    if (!all && !IsWindowVisible(window)) return false;
    if (pid && pid_of(window) != *pid) return false;
    if (class_name && class_of(window) != *class_name) return false;
    if (title && text_of(window) != *title) return false;
    return true;
  }
};

std::optional<unsigned long long> number(std::wstring_view text) {
  if (text.empty()) return std::nullopt;
  wchar_t* end = nullptr;
  const std::wstring copy(text);
  const unsigned long long value = std::wcstoull(copy.c_str(), &end, 0);
  if (*end != L'\0') return std::nullopt;
  return value;
}

int usage(std::string_view why) {
  emit(Object().str("error", why).done());
  return 2;
}

HWND window_argument(std::wstring_view text) {
  const auto value = number(text);
  return value ? reinterpret_cast<HWND>(static_cast<std::uintptr_t>(*value)) : nullptr;
}

int run(std::span<const std::wstring> args) {
  if (args.empty()) return usage("no command");
  const std::wstring_view command = args[0];
  Filter filter;
  long long timeout_ms = 10000;
  bool gone = false;
  std::vector<std::wstring_view> positional;
  for (std::size_t i = 1; i < args.size(); ++i) {
    const std::wstring_view arg = args[i];
    const bool has_value = i + 1 < args.size();
    if (arg == L"--all") {
      filter.all = true;
    } else if (arg == L"--gone") {
      gone = true;
    } else if (arg == L"--title" && has_value) {
      filter.title = args[++i];
    } else if (arg == L"--class" && has_value) {
      filter.class_name = args[++i];
    } else if (arg == L"--pid" && has_value) {
      const auto pid = number(args[++i]);
      if (!pid) return usage("--pid takes a number");
      filter.pid = static_cast<DWORD>(*pid);
    } else if (arg == L"--timeout" && has_value) {
      const auto ms = number(args[++i]);
      if (!ms) return usage("--timeout takes milliseconds");
      timeout_ms = static_cast<long long>(*ms);
    } else {
      positional.push_back(arg);
    }
  }

  if (command == L"list") {
    std::vector<std::string> rows;
    for (const HWND window : top_level_windows()) {
      if (filter.matches(window)) rows.push_back(summary(window));
    }
    emit(array(rows));
    return 0;
  }

  if (command == L"wait") {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    for (;;) {
      HWND match = nullptr;
      for (const HWND window : top_level_windows()) {
        if (filter.matches(window)) {
          match = window;
          break;
        }
      }
      if (!gone && match) {
        emit(summary(match));
        return 0;
      }
      if (gone && !match) {
        emit(Object().flag("found", false).done());
        return 0;
      }
      if (std::chrono::steady_clock::now() >= deadline) {
        emit(gone ? summary(match) : Object().flag("found", false).done());
        return 1;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  }

  if (command == L"pixels") {
    if (positional.size() != 4) return usage("pixels takes X Y W H");
    long values[4] = {};
    for (std::size_t i = 0; i < 4; ++i) {
      const auto value = number(positional[i]);
      if (!value) return usage("pixels takes X Y W H");
      values[i] = static_cast<long>(*value);
    }
    const RECT rect{values[0], values[1], values[0] + values[2], values[1] + values[3]};
    emit(screen_json(rect));
    return 0;
  }

  const bool known = command == L"dump" || command == L"close" || command == L"press" ||
                     command == L"command" || command == L"key";
  if (!known) return usage("unknown command");
  if (positional.empty()) return usage("the command needs a window");
  const HWND window = window_argument(positional[0]);
  if (!window || !IsWindow(window)) {
    emit(Object().flag("found", false).done());
    return 1;
  }
  const auto id_argument = [&](int fallback) -> std::optional<int> {
    if (positional.size() < 2) return fallback;
    const auto value = number(positional[1]);
    if (!value) return std::nullopt;
    return static_cast<int>(*value);
  };

  if (command == L"dump") {
    emit(dump(window));
    return 0;
  }
  if (command == L"close") {
    const bool posted = PostMessageW(window, WM_SYSCOMMAND, SC_CLOSE, 0) != FALSE;
    emit(Object().flag("posted", posted).done());
    return posted ? 0 : 1;
  }
  if (command == L"press") {
    const auto id = id_argument(IDOK);
    if (!id) return usage("the button id is a number");
    const HWND button = GetDlgItem(window, *id);
    const bool posted = button && PostMessageW(button, BM_CLICK, 0, 0);
    emit(Object().flag("posted", posted).raw("button", handle_text(button)).done());
    return posted ? 0 : 1;
  }
  if (command == L"command") {
    const auto id = id_argument(IDOK);
    if (!id) return usage("the command id is a number");
    const bool posted = PostMessageW(window, WM_COMMAND, MAKEWPARAM(*id, BN_CLICKED), 0) != FALSE;
    emit(Object().flag("posted", posted).done());
    return posted ? 0 : 1;
  }
  if (command == L"key") {
    const auto vk = id_argument(-1);
    if (!vk || *vk < 0) return usage("key takes a virtual-key code");
    // A dialog's loop reads keys from its queue, addressed to the control
    // that has the keyboard focus; without one they go to the window itself.
    GUITHREADINFO gui{};
    gui.cbSize = sizeof gui;
    HWND target = window;
    if (GetGUIThreadInfo(GetWindowThreadProcessId(window, nullptr), &gui) && gui.hwndFocus) {
      target = gui.hwndFocus;
    }
    const UINT scan = MapVirtualKeyW(static_cast<UINT>(*vk), MAPVK_VK_TO_VSC);
    const LPARAM down = 1 | (static_cast<LPARAM>(scan) << 16);
    const LPARAM up = down | (LPARAM{1} << 30) | (LPARAM{1} << 31);
    const bool posted = PostMessageW(target, WM_KEYDOWN, static_cast<WPARAM>(*vk), down) &&
                        PostMessageW(target, WM_KEYUP, static_cast<WPARAM>(*vk), up);
    emit(Object().flag("posted", posted).raw("target", handle_text(target)).done());
    return posted ? 0 : 1;
  }
  return usage("unknown command");  // not reached: known above
}

std::wstring wide(std::string_view text) {
  if (text.empty()) return {};
  const int n =
      MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring out(static_cast<std::size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n);
  return out;
}

int serve() {
  std::string line;
  for (int c = std::fgetc(stdin);; c = std::fgetc(stdin)) {
    if (c != EOF && c != '\n') {
      line += static_cast<char>(c);
      continue;
    }
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty()) {
      std::vector<std::wstring> args;
      for (std::size_t start = 0;;) {
        const std::size_t tab = line.find('\t', start);
        args.push_back(wide(std::string_view(line).substr(start, tab - start)));
        if (tab == std::string::npos) break;
        start = tab + 1;
      }
      const int status = args.front() == L"serve" ? usage("serve does not nest") : run(args);
      emit("=" + std::to_string(status));
    }
    if (c == EOF) return 0;
    line.clear();
  }
}

}  // namespace
}  // namespace ostrel::probe

int wmain(int argc, wchar_t** argv) {
  // Bytes as they are: JSON lines end in "\n", not "\r\n".
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stdin), _O_BINARY);
  std::vector<std::wstring> args(argv + 1, argv + argc);
  if (args.size() == 1 && args.front() == L"serve") return ostrel::probe::serve();
  return ostrel::probe::run(args);
}
