// The Win32 backend's own logic, run against the system itself: the window
// icon's pixels, the profile folder, the window's frame, the text
// conversions, the way back to the main thread and the worker threads.
#include <gtest/gtest.h>
#include <windows.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "icon_image.hpp"
#include "main_thread.hpp"
#include "profile_folder.hpp"
#include "runtime_probe.hpp"
#include "system_text.hpp"
#include "text.hpp"
#include "thread_pool.hpp"
#include "window_frame.hpp"

namespace ostrel::platform {
namespace {

// Pumps the calling thread's queue until `done` holds or `limit` passes.
template <typename Done>
bool pump_until(Done done, std::chrono::milliseconds limit = std::chrono::seconds(10)) {
  // The deadline is fixed before the first check, and done() is asked before any pumping, so a
  // condition that already holds returns true at once; a timeout returns false for the caller's
  // ASSERT to report.
  const auto give_up = std::chrono::steady_clock::now() + limit;
  MSG message;
  while (!done()) {
    if (std::chrono::steady_clock::now() > give_up) return false;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
    // Every waiting message is dispatched before this short sleep, which keeps the wait from
    // spinning on an empty queue while other threads are still posting.
    Sleep(1);
  }
  return true;
}

// ---------------------------------------------------------------- icon

TEST(IconImage, RefusesPixelsThatDoNotMakeTheImage) {
  // Sixty-four bytes: exactly 4 × 4 pixels of four bytes each, all opaque white.
  const std::vector<std::uint8_t> four(4 * 4 * 4, 0xff);
  // Exactly 2048 × 2048 × 4 bytes, so its case is refused for its size alone, not for a length
  // that disagrees.
  const std::vector<std::uint8_t> huge(std::size_t{2048} * 2048 * 4, 0xff);
  struct Case {
    const char* what;
    IconPixels icon;
  };
  // The other cases break one of two rules: width × height × 4 must equal the byte count, and both
  // sides must be above zero. A 4 × 4 image wants 64 bytes and gets 63, and a 4 × 3 image wants 48
  // and gets 64, so surplus bytes are refused as well as missing ones.
  const Case cases[] = {
      {"no width", {0, 4, std::span(four).first(0)}},
      {"no height", {4, 0, std::span(four).first(0)}},
      {"one byte short", {4, 4, std::span(four).first(four.size() - 1)}},
      {"a row too many", {4, 3, std::span(four)}},
      {"beyond any icon", {2048, 2048, std::span(huge)}},
  };
  for (const auto& c : cases) EXPECT_FALSE(icon_image(c.icon)) << c.what;
  // The same buffer at its true 4 × 4 passes, so the refusals come from the shapes and not from
  // the pixel values.
  EXPECT_TRUE(icon_image({4, 4, std::span(four)}));
}

// A 3 × 2 image: every channel of every pixel differs, so a swapped channel
// or row shows.
constexpr std::array<std::uint8_t, 24> kSmallImage = {
    // top row: opaque red, half-transparent green, transparent blue
    0xff, 0x01, 0x02, 0xff, 0x03, 0xfe, 0x04, 0x80, 0x05, 0x06, 0xfd, 0x00,
    // bottom row: almost transparent, almost half, opaque grey
    0x10, 0x20, 0x30, 0x01, 0x40, 0x50, 0x60, 0x7f, 0x70, 0x80, 0x90, 0xff};

TEST(IconImage, ColourIsBgraWithStraightAlphaBottomRowFirst) {
  const auto image = icon_image({3, 2, kSmallImage});
  ASSERT_TRUE(image);
  EXPECT_EQ(image->width, 3);
  EXPECT_EQ(image->height, 2);
  // Each RGBA pixel is written as B, G, R, A with alpha left as given rather than multiplied in:
  // the top row's 0xff, 0x01, 0x02, 0xff becomes 0x02, 0x01, 0xff, 0xff, and the green pixel keeps
  // 0xfe under its 0x80 alpha.
  const std::vector<std::uint8_t> expected = {
      // the image's bottom row comes first
      0x30, 0x20, 0x10, 0x01, 0x60, 0x50, 0x40, 0x7f, 0x90, 0x80, 0x70, 0xff,
      // then its top row
      0x02, 0x01, 0xff, 0xff, 0x04, 0xfe, 0x03, 0x80, 0xfd, 0x06, 0x05, 0x00};
  EXPECT_EQ(image->colour, expected);
}

TEST(IconImage, MaskMarksTheTransparentHalfInPaddedRowsTopFirst) {
  const auto small = icon_image({3, 2, kSmallImage});
  // A row's first pixel is bit 7 of its first byte, and a bit is set for alpha below 0x80. The top
  // row's alphas 0xff, 0x80, 0x00 give 0x20, and the bottom row's 0x01, 0x7f, 0xff give 0xc0, so
  // exactly half opacity counts as shown.
  ASSERT_TRUE(small);
  // Two bytes a row; the top row's third pixel and the bottom row's first
  // two are below half opacity.
  EXPECT_EQ(small->mask, (std::vector<std::uint8_t>{0x20, 0x00, 0xc0, 0x00}));

  // Seventeen pixels wide: a row takes four bytes, the last pixel in the
  // third.
  std::vector<std::uint8_t> wide(17 * 4, 0xff);
  wide[16 * 4 + 3] = 0;  // the last pixel transparent
  wide[0 * 4 + 3] = 0;   // and the first
  const auto image = icon_image({17, 1, wide});
  ASSERT_TRUE(image);
  // Pixel 0 sets bit 7 of byte 0 and pixel 16 sets bit 7 of byte 2; the row's seventeen bits round
  // up to four bytes, the last of them padding.
  EXPECT_EQ(image->mask, (std::vector<std::uint8_t>{0x80, 0x00, 0x80, 0x00}));
}

TEST(IconImage, TheSystemIconHoldsThePixelsTopRowUp) {
  const auto image = icon_image({3, 2, kSmallImage});
  ASSERT_TRUE(image);
  const IconHandle icon = make_icon(*image);
  ASSERT_TRUE(icon);
  ICONINFO info{};
  // GetIconInfo creates fresh colour and mask bitmaps for the caller, which are held in
  // BitmapHandle from here on.
  ASSERT_TRUE(GetIconInfo(icon.get(), &info));
  const BitmapHandle colour(info.hbmColor);
  const BitmapHandle mask(info.hbmMask);
  EXPECT_TRUE(info.fIcon);
  ASSERT_TRUE(colour);

  // Read back top-down: the first pixel is the image's top left, opaque red.
  BITMAPINFO read{};
  read.bmiHeader.biSize = sizeof read.bmiHeader;
  read.bmiHeader.biWidth = 3;
  // A negative height asks GetDIBits for top-down rows, so pixels[0..11] hold the image's top row
  // whatever order the bitmap keeps.
  read.bmiHeader.biHeight = -2;
  read.bmiHeader.biPlanes = 1;
  read.bmiHeader.biBitCount = 32;
  read.bmiHeader.biCompression = BI_RGB;
  std::array<std::uint8_t, 24> pixels{};
  HDC screen = GetDC(nullptr);
  const int rows = GetDIBits(screen, colour.get(), 0, 2, pixels.data(), &read, DIB_RGB_COLORS);
  ReleaseDC(nullptr, screen);
  // GetDIBits returns the number of scan lines copied, so 2 means both rows arrived.
  ASSERT_EQ(rows, 2);
  EXPECT_EQ(pixels[0], 0x02);   // blue
  EXPECT_EQ(pixels[1], 0x01);   // green
  EXPECT_EQ(pixels[2], 0xff);   // red
  // Three pixels of four bytes make a row, so index 12 starts the bottom row: its first pixel
  // 0x10, 0x20, 0x30 reads back as blue 0x30 and red 0x10.
  EXPECT_EQ(pixels[12], 0x30);  // the bottom row's first pixel
  EXPECT_EQ(pixels[14], 0x10);
}

// ---------------------------------------------------------------- profile

TEST(ProfileFolder, NamedAfterTheIdentifierInsideTheBase) {
  struct Case {
    std::wstring_view base;
    std::string_view identifier;
    std::optional<std::wstring> folder;
  };
  // The identifier becomes one folder name joined to the base with a single backslash. It must be
  // valid UTF-8 and a plain name, so empty or dot-only names, separators, colons, the characters
  // ?*<>|" and control bytes such as NUL or a line feed give nullopt rather than being escaped; so
  // does an empty base.
  const Case cases[] = {
      {L"C:\\Users\\u\\AppData\\Local", "org.ostrel.dictionary",
       L"C:\\Users\\u\\AppData\\Local\\org.ostrel.dictionary"},
      {L"C:\\Local\\", "app", L"C:\\Local\\app"},  // no doubled separator
      {L"D:\\Data", "dictionnaire-é", L"D:\\Data\\dictionnaire-\u00e9"},
      {L"D:\\Data", "a..b", L"D:\\Data\\a..b"},  // dots inside a name are a name
      {L"D:\\Data", ".hidden", L"D:\\Data\\.hidden"},
      {L"", "app", std::nullopt},  // no base at all
      {L"D:\\Data", "", std::nullopt},
      {L"D:\\Data", ".", std::nullopt},  // dot-only names climb or stay
      {L"D:\\Data", "..", std::nullopt},
      {L"D:\\Data", "...", std::nullopt},
      {L"D:\\Data", "../app", std::nullopt},  // separators name another place
      {L"D:\\Data", "..\\app", std::nullopt},
      {L"D:\\Data", "a/b", std::nullopt},
      {L"D:\\Data", "C:app", std::nullopt},       // a drive
      {L"D:\\Data", "app:stream", std::nullopt},  // a stream
      {L"D:\\Data", "a?b", std::nullopt},         // no file name holds these
      {L"D:\\Data", "a*b", std::nullopt},
      {L"D:\\Data", "a<b>", std::nullopt},
      {L"D:\\Data", "a|b", std::nullopt},
      {L"D:\\Data", "a\"b", std::nullopt},
      {L"D:\\Data", std::string_view("a\0b", 3), std::nullopt},
      {L"D:\\Data", "a\nb", std::nullopt},
      {L"D:\\Data", "\xff\xfe", std::nullopt},  // not UTF-8
  };
  for (const auto& c : cases) {
    EXPECT_EQ(profile_folder_path(c.base, c.identifier), c.folder)
        << narrow(c.base) << " + " << std::string(c.identifier);
  }
}

TEST(ProfileFolder, TheUsersLocalApplicationData) {
  const auto base = local_app_data_folder();
  ASSERT_TRUE(base);
  EXPECT_EQ(GetFileAttributesW(base->c_str()) & FILE_ATTRIBUTE_DIRECTORY,
            static_cast<DWORD>(FILE_ATTRIBUTE_DIRECTORY));
  // profile_folder joins the real base with the identifier as profile_folder_path does, and
  // refuses the same names.
  EXPECT_EQ(profile_folder("org.ostrel.dictionary"), *base + L"\\org.ostrel.dictionary");
  EXPECT_EQ(profile_folder(".."), std::nullopt);
}

// ---------------------------------------------------------------- frame

TEST(WindowFrame, StylesAndShowingFollowTheRecord) {
  constexpr DWORD kSizing = WS_THICKFRAME | WS_MAXIMIZEBOX;
  struct Case {
    const char* what;
    WindowSpec spec;
    DWORD present;
    DWORD absent;
    bool covers_monitor;
    std::optional<int> show;
  };
  // Builds a WindowSpec from its defaults and applies one change, so each case states only what
  // differs from the default.
  const auto spec = [](auto change) {
    WindowSpec s;
    change(s);
    return s;
  };
  // present lists style bits that must be set and absent bits that must be clear; any other bit
  // goes unchecked, so the maximised-without-focus case tests WS_MAXIMIZE alone. show is the
  // ShowWindow command expected, nullopt when the window is not shown.
  const Case cases[] = {
      {"the default", spec([](WindowSpec&) {}), WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN,
       WS_POPUP | WS_MAXIMIZE | WS_VISIBLE, false, SW_SHOWNORMAL},
      {"fixed size", spec([](WindowSpec& s) { s.resizable = false; }),
       WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX, kSizing, false, SW_SHOWNORMAL},
      {"no decorations", spec([](WindowSpec& s) { s.decorations = false; }),
       WS_POPUP | WS_MAXIMIZEBOX, WS_CAPTION | WS_THICKFRAME, false, SW_SHOWNORMAL},
      {"no decorations, fixed", spec([](WindowSpec& s) {
         s.decorations = false;
         s.resizable = false;
       }),
       WS_POPUP, WS_CAPTION | kSizing, false, SW_SHOWNORMAL},
      {"maximised", spec([](WindowSpec& s) { s.maximized = true; }),
       WS_OVERLAPPEDWINDOW | WS_MAXIMIZE, WS_POPUP, false, SW_SHOWMAXIMIZED},
      {"maximised without focus", spec([](WindowSpec& s) {
         s.maximized = true;
         s.focus = false;
       }),
       WS_MAXIMIZE, 0, false, SW_SHOWNA},
      {"without focus", spec([](WindowSpec& s) { s.focus = false; }), WS_OVERLAPPEDWINDOW,
       WS_MAXIMIZE, false, SW_SHOWNOACTIVATE},
      {"full screen", spec([](WindowSpec& s) { s.fullscreen = true; }), WS_POPUP,
       WS_CAPTION | kSizing | WS_MAXIMIZE, true, SW_SHOWNORMAL},
      {"full screen wins over maximised", spec([](WindowSpec& s) {
         s.fullscreen = true;
         s.maximized = true;
       }),
       WS_POPUP, WS_CAPTION | WS_MAXIMIZE, true, SW_SHOWNORMAL},
      {"hidden", spec([](WindowSpec& s) { s.visible = false; }), WS_OVERLAPPEDWINDOW, WS_VISIBLE,
       false, std::nullopt},
      {"hidden, maximised", spec([](WindowSpec& s) {
         s.visible = false;
         s.maximized = true;
       }),
       WS_MAXIMIZE, WS_VISIBLE, false, std::nullopt},
  };
  for (const auto& c : cases) {
    const WindowFrame frame = window_frame(c.spec);
    EXPECT_EQ(frame.style & c.present, c.present) << c.what;
    EXPECT_EQ(frame.style & c.absent, 0U) << c.what;
    EXPECT_EQ(frame.style & WS_CLIPCHILDREN, static_cast<DWORD>(WS_CLIPCHILDREN)) << c.what;
    EXPECT_EQ(frame.covers_monitor, c.covers_monitor) << c.what;
    EXPECT_EQ(frame.show, c.show) << c.what;
  }
}

// Leaves every message to the system, so the client area depends on the window's styles alone.
LRESULT CALLBACK plain_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  return DefWindowProcW(window, message, wparam, lparam);
}

TEST(WindowFrame, TheContentAreaHasTheRecordsSize) {
  WNDCLASSEXW window_class{};
  window_class.cbSize = sizeof window_class;
  window_class.lpfnWndProc = plain_procedure;
  window_class.hInstance = GetModuleHandleW(nullptr);
  window_class.lpszClassName = L"ostrel.frame-test";
  ASSERT_NE(RegisterClassExW(&window_class), 0);
  const WindowClass registered(window_class.hInstance, window_class.lpszClassName);
  struct Case {
    double width, height;
    bool decorations, resizable;
    LONG client_width, client_height;
  };
  // Fractional sizes are rounded to the nearest pixel: 640.4 gives 640 and 480.6 gives 481.
  const Case cases[] = {
      {800, 600, true, true, 800, 600},
      {640.4, 480.6, true, false, 640, 481},
      {320, 200, false, true, 320, 200},
      {1280, 720, false, false, 1280, 720},
  };
  for (const auto& c : cases) {
    WindowSpec spec;
    spec.decorations = c.decorations;
    spec.resizable = c.resizable;
    const WindowFrame frame = window_frame(spec);
    // outer_size turns the wanted content size into a whole window size for the frame's styles;
    // reading the created window's client area back checks that borders and caption were added
    // exactly.
    const SIZE size = outer_size(frame, c.width, c.height);
    const WindowHandle window(CreateWindowExW(frame.ex_style, window_class.lpszClassName, L"",
                                              frame.style, 10, 10, size.cx, size.cy, nullptr,
                                              nullptr, window_class.hInstance, nullptr));
    ASSERT_TRUE(window);
    RECT client{};
    GetClientRect(window.get(), &client);
    EXPECT_EQ(client.right - client.left, c.client_width) << c.width;
    EXPECT_EQ(client.bottom - client.top, c.client_height) << c.height;
  }
  // A size that is no size asks for the smallest content area there is; the
  // system then keeps the window at its own least size.
  const WindowFrame frame = window_frame(WindowSpec{});
  // The outer size for a 1 × 1 content area, the least ever requested.
  const SIZE least = outer_size(frame, 1, 1);
  // Zero, a negative size and NaN all fall back to that same 1 × 1 request.
  for (const double bad : {0.0, -5.0, std::nan("")}) {
    const SIZE size = outer_size(frame, bad, bad);
    EXPECT_EQ(size.cx, least.cx) << bad;
    EXPECT_EQ(size.cy, least.cy) << bad;
  }
}

TEST(WindowFrame, BackgroundIsLaidOverTheWindowColourByItsAlpha) {
  const COLORREF white = RGB(255, 255, 255);
  struct Case {
    std::optional<Colour> background;
    COLORREF base;
    COLORREF painted;
  };
  // Each channel is background × a/255 + base × (255 − a)/255: black at 128 over white gives 255 ×
  // 127/255 = 127, and red at 51 over blue gives red 51 and blue 204. Alpha 0 and no background
  // both keep the base.
  const Case cases[] = {
      {std::nullopt, RGB(1, 2, 3), RGB(1, 2, 3)},
      {Colour{0xf8, 0xfa, 0xfc, 0xff}, white, RGB(0xf8, 0xfa, 0xfc)},
      {Colour{10, 20, 30, 0}, RGB(40, 50, 60), RGB(40, 50, 60)},
      {Colour{0, 0, 0, 128}, white, RGB(127, 127, 127)},
      {Colour{255, 0, 0, 51}, RGB(0, 0, 255), RGB(51, 0, 204)},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(background_colour(c.background, c.base), c.painted);
  }
}

// ---------------------------------------------------------------- text

TEST(Text, Utf8AndUtf16BothWays) {
  struct Case {
    std::string_view utf8;
    std::wstring_view utf16;
  };
  // The last two cases check that a character beyond the first plane becomes a surrogate pair and
  // back, and that an embedded NUL is carried through rather than ending the text.
  const Case cases[] = {
      {"", L""},
      {"Ostrel", L"Ostrel"},
      {"d\xc3\xa9j\xc3\xa0 \xe2\x80\x94 \xe2\x9c\x93", L"d\u00e9j\u00e0 \u2014 \u2713"},
      {"\xf0\x9f\x93\x96", L"\xd83d\xdcd6"},  // beyond the first plane: a surrogate pair
      {std::string_view("a\0b", 3), std::wstring_view(L"a\0b", 3)},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(widen(c.utf8), c.utf16);
    EXPECT_EQ(widen_exact(c.utf8), std::wstring(c.utf16));
    EXPECT_EQ(narrow(c.utf16), c.utf8);
  }
}

TEST(Text, BytesThatAreNotUtf8) {
  // Invalid bytes and a sequence cut short after its lead byte both make widen_exact refuse, where
  // widen puts U+FFFD in place of the bad byte and keeps the rest.
  EXPECT_EQ(widen_exact("ab\xff"), std::nullopt);
  EXPECT_EQ(widen_exact("\xc3"), std::nullopt);
  EXPECT_EQ(widen("ab\xff"), L"ab\ufffd");  // a title still shows the rest
}

TEST(Text, SystemMessagesAreTrimmedAndNumbered) {
  const std::string missing = system_message(ERROR_FILE_NOT_FOUND);
  // The system's words come first, then the error number in decimal in parentheses.
  EXPECT_TRUE(missing.ends_with(" (os error 2)")) << missing;
  EXPECT_GT(missing.size(), std::string(" (os error 2)").size()) << missing;
  EXPECT_EQ(missing.find_first_of("\r\n"), std::string::npos) << missing;
  // The tail " (os error 2)" is 13 characters, so index size − 14 is the last character of the
  // system's words, which must not be a trailing space.
  EXPECT_NE(missing[missing.size() - 14], ' ') << missing;
  EXPECT_EQ(system_message(0x2badc0de), "Unknown error (os error 732807390)");

  const std::string failed = result_message(HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));
  // HRESULT_FROM_WIN32 wraps error 2 as 0x80070002, and result_message ends its text with that
  // code in hexadecimal.
  EXPECT_TRUE(failed.ends_with(" (0x80070002)")) << failed;
  EXPECT_EQ(result_message(static_cast<HRESULT>(0xa0badbad)), "error 0xA0BADBAD");
}

// ---------------------------------------------------------------- loader

TEST(RuntimeProbe, TheLoaderIsTheProgramsOwnUnlessATestNamesAnother) {
  struct Case {
    std::string_view requested;
    std::wstring_view name;
  };
  // A name is used only when it is a plain file name ending in .dll with something before the
  // extension. A folder part, a drive prefix, a bare .dll or another platform's library name falls
  // back to WebView2Loader.dll.
  const Case cases[] = {
      {"libwebkit2gtk-4.1.so.0", L"WebView2Loader.dll"},  // the options' default elsewhere
      {"", L"WebView2Loader.dll"},
      {"FakeLoader.dll", L"FakeLoader.dll"},
      {"absent.DLL", L"absent.DLL"},
      {".dll", L"WebView2Loader.dll"},
      {"..\\other\\WebView2Loader.dll", L"WebView2Loader.dll"},  // never another folder
      {"C:loader.dll", L"WebView2Loader.dll"},
      {"sub/loader.dll", L"WebView2Loader.dll"},
  };
  for (const auto& c : cases) EXPECT_EQ(loader_file_name(c.requested), c.name) << c.requested;
}

TEST(RuntimeProbe, ALoaderThatCannotBeUsedMeansNoRunTime) {
  const auto folder = program_folder();
  ASSERT_TRUE(folder);
  EXPECT_NE(GetFileAttributesW(folder->c_str()), INVALID_FILE_ATTRIBUTES);

  const std::wstring absent = *folder + L"\\NoSuchLoader-ostrel.dll";
  // A loader file that does not exist gives RuntimeMissing, whose reason names the file and ends
  // with the system error, 126 being the module-not-found error.
  auto probed = probe_webview_runtime(absent);
  ASSERT_TRUE(std::holds_alternative<RuntimeMissing>(probed));
  const std::string reason = std::get<RuntimeMissing>(probed).reason;
  EXPECT_NE(reason.find("NoSuchLoader-ostrel.dll could not be loaded: "), std::string::npos)
      << reason;
  EXPECT_TRUE(reason.ends_with(" (os error 126)")) << reason;

  // A library that loads but is no loader.
  wchar_t system[MAX_PATH];
  ASSERT_NE(GetSystemDirectoryW(system, MAX_PATH), 0U);
  // version.dll is a system library that loads but exports none of the loader's functions, so the
  // probe reports missing entry points rather than a load failure.
  probed = probe_webview_runtime(std::wstring(system) + L"\\version.dll");
  ASSERT_TRUE(std::holds_alternative<RuntimeMissing>(probed));
  EXPECT_TRUE(std::get<RuntimeMissing>(probed).reason.ends_with("lacks its entry points"))
      << std::get<RuntimeMissing>(probed).reason;
}

// ---------------------------------------------------------------- main thread

std::unique_ptr<MainThread> make_main_thread() {
  auto made = MainThread::create(GetModuleHandleW(nullptr));
  if (auto* failure = std::get_if<Failure>(&made)) {
    // ADD_FAILURE records the failure without leaving, so nullptr is returned and the caller's
    // ASSERT_TRUE ends the test.
    ADD_FAILURE() << failure->description;
    return nullptr;
  }
  return std::move(std::get<std::unique_ptr<MainThread>>(made));
}

TEST(MainThread, RunsAtOnceOnItsOwnThreadAndLaterFromAnother) {
  auto main = make_main_thread();
  ASSERT_TRUE(main);
  EXPECT_TRUE(main->is_current());

  bool ran_at_once = false;
  main->run([&ran_at_once] { ran_at_once = true; });
  EXPECT_TRUE(ran_at_once);

  const DWORD main_id = GetCurrentThreadId();
  std::atomic<bool> queued{false};
  std::atomic<DWORD> ran_on{0};
  std::atomic<bool> other_saw_current{true};
  std::thread other([&] {
    other_saw_current = main->is_current();
    main->run([&ran_on] { ran_on = GetCurrentThreadId(); });
    queued = true;
  });
  // Joining first means run had returned on the other thread before anything here is checked.
  other.join();
  EXPECT_FALSE(other_saw_current.load());
  EXPECT_TRUE(queued.load());
  // From another thread run only queues the task; it runs when this thread next pumps its
  // messages.
  EXPECT_EQ(ran_on.load(), 0U);  // not before the loop turns
  ASSERT_TRUE(pump_until([&] { return ran_on.load() != 0; }));
  EXPECT_EQ(ran_on.load(), main_id);
}

TEST(MainThread, TasksFromManyThreadsAllRunInTheOrderEachPosted) {
  auto main = make_main_thread();
  ASSERT_TRUE(main);
  constexpr int kThreads = 8;
  constexpr int kEach = 200;
  std::vector<std::vector<int>> seen(kThreads);
  // seen and total are touched only inside tasks, which all run on this thread while it pumps, so
  // they need no lock.
  int total = 0;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < kEach; ++i) {
        main->run([&seen, &total, t, i] {
          seen[t].push_back(i);
          ++total;
        });
      }
    });
  }
  for (auto& thread : threads) thread.join();
  ASSERT_TRUE(pump_until([&] { return total == kThreads * kEach; }));
  for (int t = 0; t < kThreads; ++t) {
    ASSERT_EQ(seen[t].size(), static_cast<std::size_t>(kEach));
    // Each thread's tasks must arrive in the order it posted them; how the threads interleave is
    // not checked.
    for (int i = 0; i < kEach; ++i) EXPECT_EQ(seen[t][i], i);
  }
}

TEST(MainThread, PendingTasksAreReleasedUnrunWithIt) {
  auto main = make_main_thread();
  ASSERT_TRUE(main);
  auto payload = std::make_shared<int>(5);
  std::weak_ptr<int> watch = payload;
  bool ran = false;
  // The task holds the only other reference to the payload, so watch expires exactly when the task
  // is destroyed.
  Task task([owned = std::move(payload), &ran] { ran = *owned == 5; });
  ASSERT_TRUE(main->post(task));
  EXPECT_FALSE(task);  // the queue owns it
  EXPECT_FALSE(watch.expired());
  main.reset();
  // Destroying the MainThread destroyed the queued task without running it.
  EXPECT_TRUE(watch.expired());
  EXPECT_FALSE(ran);
  MSG message;
  EXPECT_FALSE(PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE));  // nothing left behind
}

// ---------------------------------------------------------------- workers

TEST(ThreadPool, RunsTheNineDataFilesAtOnce) {
  // Nine tasks that each wait until all nine have started can only finish if
  // the pool runs them together, as the page's nine data requests need.
  EXPECT_GE(worker_thread_count(), 9U);
  constexpr int kTasks = 9;
  std::atomic<int> started{0};
  std::atomic<int> finished{0};
  {
    auto made = ThreadPool::create(worker_thread_count(), nullptr);
    ASSERT_TRUE(std::holds_alternative<std::unique_ptr<ThreadPool>>(made));
    auto& pool = *std::get<std::unique_ptr<ThreadPool>>(made);
    for (int i = 0; i < kTasks; ++i) {
      pool.submit([&] {
        started.fetch_add(1);
        // The 20-second limit keeps a pool with fewer than nine running threads from hanging: its
        // tasks give up, are not counted in finished, and the check below fails instead.
        const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (started.load() < kTasks && std::chrono::steady_clock::now() < give_up) {
          std::this_thread::yield();
        }
        if (started.load() == kTasks) finished.fetch_add(1);
      });
    }
  }  // released: waits for every task
  EXPECT_EQ(finished.load(), kTasks);
}

TEST(ThreadPool, ReleasingWaitsForTheTasksWhichOwnWhatTheyCapture) {
  auto flag = std::make_shared<int>(7);
  std::weak_ptr<int> watch = flag;
  std::atomic<int> seen{0};
  std::atomic<DWORD> ran_on{0};
  {
    auto made = ThreadPool::create(2, nullptr);
    ASSERT_TRUE(std::holds_alternative<std::unique_ptr<ThreadPool>>(made));
    std::get<std::unique_ptr<ThreadPool>>(made)->submit([owned = std::move(flag), &seen, &ran_on] {
      Sleep(200);  // still running when the pool is released
      seen = *owned;
      ran_on = GetCurrentThreadId();
    });
  }
  // Seven is seen only if releasing the pool waited for the sleeping task to finish.
  EXPECT_EQ(seen.load(), 7);
  // The task ran on a worker, not on the thread that submitted it.
  EXPECT_NE(ran_on.load(), GetCurrentThreadId());
  EXPECT_TRUE(watch.expired());  // released with the task
}

TEST(ThreadPool, FinishingWaitsForWhatTasksQueueThenHandsLaterTasksOn) {
  std::vector<Task> handed_on;
  ThreadPool* pool = nullptr;
  // The fallback stores tasks instead of running them, so the test decides when they run.
  auto made = ThreadPool::create(2, [&handed_on](Task task) {
    handed_on.push_back(std::move(task));  // only the test's thread hands on
  });
  ASSERT_TRUE(std::holds_alternative<std::unique_ptr<ThreadPool>>(made));
  pool = std::get<std::unique_ptr<ThreadPool>>(made).get();
  std::atomic<bool> second_ran{false};
  pool->submit([pool, &second_ran] {
    Sleep(150);  // the pool is being finished by now
    // Submitted from inside a worker while finish is under way; finish waits for it, so it runs on
    // the pool and never reaches the fallback.
    pool->submit([&second_ran] { second_ran = true; });
  });
  pool->finish();
  EXPECT_TRUE(second_ran.load());
  EXPECT_TRUE(handed_on.empty());

  bool later_ran = false;
  // After finish, a submitted task goes to the fallback, which here only stores it, so it has not
  // run until the test calls it.
  pool->submit([&later_ran] { later_ran = true; });
  ASSERT_EQ(handed_on.size(), 1U);
  EXPECT_FALSE(later_ran);
  handed_on.front()();
  EXPECT_TRUE(later_ran);
}

TEST(ThreadPool, WithoutAFallbackALateTaskRunsAtOnce) {
  auto made = ThreadPool::create(1, nullptr);
  ASSERT_TRUE(std::holds_alternative<std::unique_ptr<ThreadPool>>(made));
  auto& pool = *std::get<std::unique_ptr<ThreadPool>>(made);
  // With no fallback given, a task submitted after finish is run by the caller before submit
  // returns.
  pool.finish();
  DWORD ran_on = 0;
  pool.submit([&ran_on] { ran_on = GetCurrentThreadId(); });
  EXPECT_EQ(ran_on, GetCurrentThreadId());
}

}  // namespace
}  // namespace ostrel::platform
