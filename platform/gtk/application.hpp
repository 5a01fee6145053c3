// The shell's application on GTK and the run-time-loaded web view.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "gobject.hpp"
#include "modules.hpp"
#include "ostrel/platform/shell.hpp"
#include "scheme.hpp"
#include "webkit_api.hpp"
#include "worker_pool.hpp"

namespace ostrel::platform {

class Application {
 public:
  // `api` is null when the web-view run time was not found; `unavailable`
  // then says why.
  Application(ShellOptions options, SetupHook hook, ShellConfig config, const WebKitApi* api,
              std::string unavailable);
  ~Application();

  Application(const Application&) = delete;
  Application& operator=(const Application&) = delete;

  [[nodiscard]] const ShellConfig& config() const { return config_; }
  [[nodiscard]] std::string_view origin() const { return scheme_.origin; }
  [[nodiscard]] const WebKitApi* api() const { return api_; }

  // Initialises the registered modules in order (part of the build).
  [[nodiscard]] Outcome initialise_modules() const { return modules_.initialise_all(); }

  // The loop's ready event: windows, the run-time check, the configuration's
  // set-up step and the setup hook. A failure is what the run reports.
  [[nodiscard]] Outcome on_ready();

  // The status the run ends with once the loop has been left.
  [[nodiscard]] int exit_status() const { return exit_status_; }
  void fail_run() { exit_status_ = kFailureExitStatus; }

  // The web view of the first window still open, or null.
  [[nodiscard]] WebKitWebView* main_view() const;

  struct Window;

 private:
  [[nodiscard]] Outcome ensure_web_context();
  [[nodiscard]] Outcome create_window(const WindowSpec& spec);
  void window_destroyed(Window* window);

  static void on_window_destroy(GtkWidget* widget, gpointer data);
  static void on_automation_started(WebKitWebContext* context, WebKitAutomationSession* session,
                                    gpointer data);
  static WebKitWebView* on_create_web_view(WebKitAutomationSession* session, gpointer data);

  ShellOptions options_;
  SetupHook hook_;
  ShellConfig config_;
  const WebKitApi* api_;
  std::string unavailable_;
  ModuleRegistry modules_;
  WorkerPool pool_;
  SchemeState scheme_;
  GObjectPtr<WebKitWebContext> context_;
  std::vector<std::unique_ptr<Window>> windows_;
  int exit_status_ = 0;
};

}  // namespace ostrel::platform
