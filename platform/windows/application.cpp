#include "application.hpp"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "dialog.hpp"
#include "icon_image.hpp"
#include "origin.hpp"
#include "profile_folder.hpp"
#include "system_text.hpp"
#include "text.hpp"
#include "window_frame.hpp"

namespace ostrel::platform {

struct Application::Window {
  Application* app = nullptr;
  std::uint64_t id = 0;
  std::string label;
  BrushHandle background;
  // Owned until the system destroys the window; cleared then.
  WindowHandle handle;
  // Declared after the handle: closed and released while the window exists.
  std::unique_ptr<WebViewHost> web_view;
  bool ready = false;  // the web view has reported that it is up

  Window() = default;
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;
  ~Window() {
    if (web_view) web_view->close();
    web_view.reset();
    // Destroyed from here, the window no longer reaches this record.
    if (handle) SetWindowLongPtrW(handle.get(), GWLP_USERDATA, 0);
  }
};

namespace {

constexpr const wchar_t* kWindowClassName = L"ostrel.window";

void write_error(const std::string& text) {
  std::fwrite(text.data(), 1, text.size(), stderr);
  std::fflush(stderr);
}

int pixels(double value) { return static_cast<int>(std::lround(value)); }

// The monitor a window at (`x`, `y`) would be on; the primary one without a
// position.
MONITORINFO monitor_at(std::optional<POINT> point) {
  MONITORINFO info{};
  info.cbSize = sizeof info;
  const HMONITOR monitor = MonitorFromPoint(
      point.value_or(POINT{0, 0}), point ? MONITOR_DEFAULTTONEAREST : MONITOR_DEFAULTTOPRIMARY);
  if (monitor == nullptr || !GetMonitorInfoW(monitor, &info)) {
    info.rcMonitor = {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    info.rcWork = info.rcMonitor;
  }
  return info;
}

}  // namespace

Application::Application(ShellOptions options, SetupHook hook, ShellConfig config,
                         ApplicationParts parts)
    : parts_(std::move(parts)),
      options_(std::move(options)),
      hook_(std::move(hook)),
      config_(std::move(config)),
      modules_(builtin_modules({})) {
  run_time_ = {
      .on_worker = [this](Job job) { parts_.workers->submit(std::move(job)); },
      .on_main = [this](Job job) { parts_.main_thread->run(std::move(job)); },
  };
}

Application::~Application() {
  // The workers' tasks may still use the configuration and post back: they
  // finish first; what they left for the main thread never runs.
  parts_.workers->finish();
  parts_.main_thread->drop_pending();
  destroy_windows();
}

void Application::start_ready() {
  Task ready([this] { on_ready(); });
  if (!parts_.main_thread->post(ready)) ready();
}

void Application::on_ready() {
  // Each window to be created, in the order of the list; without the run
  // time the dialog comes instead of the first web view.
  for (const auto& spec : config_.windows) {
    if (!spec.create) continue;
    if (!parts_.runtime) {
      show_missing_runtime_dialog();
      fail(Failure{"the web view run time is not available: " + parts_.unavailable});
      return;
    }
    if (auto failure = create_window(spec)) {
      fail(*failure);
      return;
    }
    if (failing_) return;
  }
  windows_started_ = true;
  finish_setup_when_ready();
}

HICON Application::window_icon() {
  if (!icon_made_) {
    icon_made_ = true;
    if (config_.default_icon) {
      if (auto image = icon_image(*config_.default_icon)) icon_ = make_icon(*image);
    }
  }
  return icon_.get();
}

Outcome Application::create_window(const WindowSpec& spec) {
  const WindowFrame frame = window_frame(spec);
  SIZE size = outer_size(frame, spec.width, spec.height);
  int x = CW_USEDEFAULT;
  int y = CW_USEDEFAULT;
  std::optional<POINT> position;
  if (spec.x && spec.y) {
    x = pixels(*spec.x);
    y = pixels(*spec.y);
    position = POINT{x, y};
  }
  if (frame.covers_monitor) {
    const RECT area = monitor_at(position).rcMonitor;
    x = area.left;
    y = area.top;
    size = {area.right - area.left, area.bottom - area.top};
  } else if (!position && spec.centered) {
    const RECT area = monitor_at(std::nullopt).rcWork;
    x = area.left + (area.right - area.left - size.cx) / 2;
    y = area.top + (area.bottom - area.top - size.cy) / 2;
  }

  auto window = std::make_unique<Window>();
  window->app = this;
  window->id = next_window_id_++;
  window->label = spec.label;
  window->background.reset(
      CreateSolidBrush(background_colour(spec.background, GetSysColor(COLOR_WINDOW))));

  // The native window first, then its web view.
  const std::wstring title = widen(spec.title);
  const HWND handle =
      CreateWindowExW(frame.ex_style, kWindowClassName, title.c_str(), frame.style, x, y, size.cx,
                      size.cy, nullptr, nullptr, GetModuleHandleW(nullptr), window.get());
  if (handle == nullptr) {
    return Failure{"the window could not be created: " + system_message(GetLastError())};
  }
  window->handle.reset(handle);
  if (const HICON icon = window_icon()) {
    SendMessageW(handle, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon));
    SendMessageW(handle, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icon));
  }
  Window* created = window.get();
  windows_.push_back(std::move(window));
  if (frame.show) {
    ShowWindow(handle, *frame.show);
    UpdateWindow(handle);
  }

  if (!profile_folder_known_) {
    profile_folder_known_ = true;
    profile_folder_ = profile_folder(config_.identifier);
  }
  WebViewRequest request;
  request.window = handle;
  request.user_data_folder = profile_folder_;
  request.origin = std::string(application_origin());
  request.start_uri = start_uri(request.origin, spec.start_address);
  request.window_label = spec.label;
  request.zoom_hotkeys = spec.zoom_hotkeys;
  request.host_handles_drops = spec.host_handles_drops;
  request.background = spec.background;
  request.answer_request = &config_.answer_request;
  request.run_time = run_time_;
  request.answer_command = &config_.answer_command;
  const std::uint64_t id = created->id;
  // Heard on a later turn of the loop, never inside the web view's own call,
  // which a failure would otherwise release under its feet.
  auto done = [this, id](Outcome outcome) {
    Task later([this, id, outcome] { web_view_done(id, outcome); });
    if (!parts_.main_thread->post(later)) later();
  };
  created->web_view =
      WebViewHost::start(parts_.runtime->create_environment, std::move(request), std::move(done));
  if (!created->web_view) return Failure{"the web view could not be created"};
  RECT client{};
  GetClientRect(handle, &client);
  created->web_view->resize(client);
  return std::nullopt;
}

void Application::web_view_done(std::uint64_t window_id, Outcome outcome) {
  if (failing_ || setup_done_) return;
  Window* window = nullptr;
  for (const auto& held : windows_) {
    if (held->id == window_id) window = held.get();
  }
  if (window == nullptr) return;  // closed in the meantime
  if (outcome) {
    fail(*outcome);
    return;
  }
  window->ready = true;
  finish_setup_when_ready();
}

void Application::finish_setup_when_ready() {
  if (setup_done_ || failing_ || !windows_started_) return;
  for (const auto& window : windows_) {
    if (!window->ready) return;
  }
  // Every window was closed before its web view came up: the loop is ending.
  if (windows_.empty() && next_window_id_ > 1) return;
  setup_done_ = true;
  // The configuration's own set-up step, then the program's hook.
  if (config_.setup_step) config_.setup_step(*this);
  if (hook_) {
    if (auto failure = hook_(*this)) fail(*failure);
  }
}

void Application::fail(const Failure& failure) {
  if (failing_) return;
  failing_ = true;
  destroy_windows();
  write_error("failed to set up the application: " + failure.description + "\n");
  exit_status_ = kFailureExitStatus;
  PostQuitMessage(0);
}

void Application::destroy_windows() {
  closing_all_ = true;
  while (!windows_.empty()) {
    const Window* newest = windows_.back().get();
    if (newest->handle) {
      // Its WM_DESTROY removes the record.
      DestroyWindow(newest->handle.get());
    }
    if (!windows_.empty() && windows_.back().get() == newest) windows_.pop_back();
  }
}

void Application::window_destroyed(Window* window) {
  const auto erased =
      std::erase_if(windows_, [window](const auto& held) { return held.get() == window; });
  // The last window closed ends the loop, with status 0; nothing of the
  // program's is asked.
  if (erased != 0 && windows_.empty() && !closing_all_) PostQuitMessage(0);
}

LRESULT CALLBACK Application::window_procedure(HWND handle, UINT message, WPARAM wparam,
                                               LPARAM lparam) {
  if (message == WM_NCCREATE) {
    const auto* creation = reinterpret_cast<const CREATESTRUCTW*>(lparam);
    SetWindowLongPtrW(handle, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(creation->lpCreateParams));
  }
  auto* window = reinterpret_cast<Window*>(GetWindowLongPtrW(handle, GWLP_USERDATA));
  if (window == nullptr) return DefWindowProcW(handle, message, wparam, lparam);
  switch (message) {
    case WM_ERASEBKGND: {
      // The window's colour until the web view covers it.
      RECT client{};
      GetClientRect(handle, &client);
      FillRect(reinterpret_cast<HDC>(wparam), &client, window->background.get());
      return 1;
    }
    case WM_SIZE:
      if (window->web_view && wparam != SIZE_MINIMIZED) {
        RECT client{};
        GetClientRect(handle, &client);
        window->web_view->resize(client);
      }
      return 0;
    case WM_CLOSE:
      DestroyWindow(handle);
      return 0;
    case WM_DESTROY: {
      SetWindowLongPtrW(handle, GWLP_USERDATA, 0);
      // The system is destroying it: the record no longer owns it.
      static_cast<void>(window->handle.release());
      window->app->window_destroyed(window);
      return 0;
    }
    default:
      return DefWindowProcW(handle, message, wparam, lparam);
  }
}

WindowClass Application::register_window_class(HINSTANCE instance, std::string& error) {
  WNDCLASSEXW window_class{};
  window_class.cbSize = sizeof window_class;
  window_class.lpfnWndProc = window_procedure;
  window_class.hInstance = instance;
  // The arrow (IDC_ARROW, whose spelling follows the build's character set).
  window_class.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));
  window_class.lpszClassName = kWindowClassName;
  if (RegisterClassExW(&window_class) == 0) {
    error = "the window class could not be registered: " + system_message(GetLastError());
    return {};
  }
  return WindowClass(instance, kWindowClassName);
}

void ApplicationDeleter::operator()(Application* application) const {
  std::unique_ptr<Application> owned(application);
}

std::variant<ApplicationPtr, Failure> build(Builder builder, ShellConfig config) {
  if (!config.answer_request) return Failure{"the configuration has no request handler"};
  const HINSTANCE instance = GetModuleHandleW(nullptr);

  // The event loop belongs to the thread that builds it: this one, in the
  // single-threaded apartment the web view needs.
  ApplicationParts parts;
  if (const HRESULT entered = OleInitialize(nullptr); FAILED(entered)) {
    return Failure{"the main thread's apartment could not be entered: " + result_message(entered)};
  }
  parts.apartment = OleApartment(true);
  auto main_thread = MainThread::create(instance);
  if (auto* failure = std::get_if<Failure>(&main_thread)) return *failure;
  parts.main_thread = std::move(std::get<std::unique_ptr<MainThread>>(main_thread));
  // A task no worker could take runs on the main thread instead, or at once
  // when even that queue refuses it.
  auto workers =
      ThreadPool::create(worker_thread_count(), [main = parts.main_thread.get()](Task task) {
        if (!main->post(task)) task();
      });
  if (auto* failure = std::get_if<Failure>(&workers)) return *failure;
  parts.workers = std::move(std::get<std::unique_ptr<ThreadPool>>(workers));
  std::string error;
  parts.window_class = Application::register_window_class(instance, error);
  if (!error.empty()) return Failure{error};

  // Asked once: whether the web-view run time is installed, and its version.
  ShellOptions options = builder.options();
  if (const auto folder = program_folder()) {
    auto probed =
        probe_webview_runtime(*folder + L"\\" + loader_file_name(options.webview_library));
    if (auto* runtime = std::get_if<WebViewRuntime>(&probed)) {
      parts.runtime = std::move(*runtime);
    } else {
      parts.unavailable = std::get<RuntimeMissing>(probed).reason;
    }
  } else {
    parts.unavailable = "the program's folder could not be found";
  }

  SetupHook hook = std::move(builder).take_hook();
  ApplicationPtr app(std::make_unique<Application>(std::move(options), std::move(hook),
                                                   std::move(config), std::move(parts))
                         .release());
  if (auto failure = app->initialise_modules()) return *failure;
  return app;
}

void run(ApplicationPtr application) {
  application->start_ready();
  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  const int status = application->exit_status();
  std::fflush(stderr);
  if (status != 0) {
    // A failed start releases what it built, newest first, before it ends.
    application.reset();
    std::exit(status);
  }
  // The loop has ended; the process ends without releasing the shell's
  // application, and nothing is saved on the native side.
  static_cast<void>(application.release());
  std::exit(0);
}

}  // namespace ostrel::platform
