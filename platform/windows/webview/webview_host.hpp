// The web view of one window: the WebView2 environment, its controller and
// the web view itself, created asynchronously for a native window, with the
// application origin answered through the shell's request handler and the
// page's command channel behind the access check.
#pragma once

#include <windows.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "WebView2.h"
#include "ostrel/platform/shell.hpp"

namespace ostrel::platform {

// The loader's entry point that creates an environment.
using CreateEnvironmentFn = HRESULT(STDAPICALLTYPE*)(
    PCWSTR browser_folder, PCWSTR user_data_folder, ICoreWebView2EnvironmentOptions* options,
    ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler);

// Everything the web view of one window is made from. The pointers stay
// valid for as long as the host lives (the shell's application owns them).
struct WebViewRequest {
  HWND window = nullptr;
  // None: the web view keeps its profile in its own default place.
  std::optional<std::wstring> user_data_folder;
  std::string start_uri;  // "http://ostrel.localhost/"
  std::string origin;     // "http://ostrel.localhost": filtered, and named on every answer
  std::string window_label;
  bool zoom_hotkeys = false;
  bool host_handles_drops = true;
  std::optional<Colour> background;
  const RequestHandler* answer_request = nullptr;
  RunTime run_time;
  const CommandAnswer* answer_command = nullptr;
};

class WebViewHost {
 public:
  // Starts creating the environment, then the controller and the web view,
  // then navigates to the start address. `done` runs once, on the main
  // thread: with nothing when the web view is up and navigating, or with the
  // failure of whichever step failed. It may run before `start` returns,
  // when a step fails at once or the web view completes a step at once.
  // Closing the host (or dropping it) before then means it never runs.
  [[nodiscard]] static std::unique_ptr<WebViewHost> start(CreateEnvironmentFn create,
                                                          WebViewRequest request,
                                                          std::function<void(Outcome)> done);

  virtual ~WebViewHost() = default;

  // The controller fills `client`, the window's client area.
  virtual void resize(const RECT& client) = 0;
  // Closes the controller; nothing more is answered or called afterwards.
  virtual void close() = 0;

 protected:
  WebViewHost() = default;
};

}  // namespace ostrel::platform
