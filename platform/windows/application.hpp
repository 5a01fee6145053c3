// The shell's application on Win32, with a web view for each window.
#pragma once

#include <windows.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "handles.hpp"
#include "main_thread.hpp"
#include "modules.hpp"
#include "ostrel/platform/shell.hpp"
#include "runtime_probe.hpp"
#include "thread_pool.hpp"
#include "webview/webview_host.hpp"

namespace ostrel::platform {

// What the build makes before the application: each part is released with
// it, the apartment last.
struct ApplicationParts {
  OleApartment apartment;
  std::unique_ptr<MainThread> main_thread;
  std::unique_ptr<ThreadPool> workers;
  WindowClass window_class;
  std::optional<WebViewRuntime> runtime;  // none: `unavailable` says why
  std::string unavailable;
};

class Application {
 public:
  Application(ShellOptions options, SetupHook hook, ShellConfig config, ApplicationParts parts);
  // Destroys the windows, newest first, then everything else newest first.
  ~Application();

  Application(const Application&) = delete;
  Application& operator=(const Application&) = delete;

  [[nodiscard]] const ShellConfig& config() const { return config_; }

  // Initialises the registered modules in order (part of the build).
  [[nodiscard]] Outcome initialise_modules() const { return modules_.initialise_all(); }

  // Queues the loop's ready step, or runs it at once when the queue refuses
  // it.
  void start_ready();

  // The class of the application's windows, or an empty registration with
  // `error` set.
  [[nodiscard]] static WindowClass register_window_class(HINSTANCE instance, std::string& error);

  // The status the run ends with once the loop has been left.
  [[nodiscard]] int exit_status() const { return exit_status_; }

  struct Window;

 private:
  // The windows, the run-time check and the web views; the set-up follows
  // once every web view is up.
  void on_ready();
  [[nodiscard]] Outcome create_window(const WindowSpec& spec);
  void web_view_done(std::uint64_t window_id, Outcome outcome);
  void finish_setup_when_ready();
  void fail(const Failure& failure);
  void destroy_windows();
  void window_destroyed(Window* window);
  [[nodiscard]] HICON window_icon();

  static LRESULT CALLBACK window_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

  ApplicationParts parts_;
  ShellOptions options_;
  SetupHook hook_;
  ShellConfig config_;
  ModuleRegistry modules_;
  RunTime run_time_;
  std::optional<std::wstring> profile_folder_;
  bool profile_folder_known_ = false;
  IconHandle icon_;
  bool icon_made_ = false;
  // Destroyed first: each window's web view uses what is declared above.
  std::vector<std::unique_ptr<Window>> windows_;
  std::uint64_t next_window_id_ = 1;
  bool windows_started_ = false;  // every window of the list has been created
  bool setup_done_ = false;
  bool closing_all_ = false;
  bool failing_ = false;
  int exit_status_ = 0;
};

}  // namespace ostrel::platform
