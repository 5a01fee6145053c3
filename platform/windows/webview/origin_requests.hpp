// Requests of the application origin as the web view raises them: read off
// the event, handed to the shell's request handler with a sink that answers
// through the event's deferral, or answered at once when they cannot be read.
#pragma once

#include <windows.h>

#include <memory>
#include <string>

#include "WebView2.h"
#include "com.hpp"
#include "ostrel/platform/shell.hpp"

namespace ostrel::platform {

// What answering the origin needs of the web view's host. Main thread only.
struct OriginAnswering {
  std::wstring origin;      // scheme "://" host, as the web view spells addresses
  std::string origin_utf8;  // the same, named on answers the shell makes itself
  const RequestHandler* handler = nullptr;
  RunTime run_time;
  ComPtr<ICoreWebView2Environment> environment;
  // False once the host closed the web view: nothing more is answered.
  std::shared_ptr<const bool> open;
};

// Whether `uri` is an address of `origin`: the origin itself or below it.
[[nodiscard]] bool of_origin(std::wstring_view uri, std::wstring_view origin);

// Handles one WebResourceRequested event. A request of another origin is not
// touched; one of the application origin is deferred and answered through
// the handler, or with 400 when it cannot be read.
HRESULT answer_origin_request(const OriginAnswering& answering,
                              ICoreWebView2WebResourceRequestedEventArgs* args);

}  // namespace ostrel::platform
