// The application origin's requests: read off the web view on the main
// thread and handed to the configuration's handler with a sink that answers
// the web view.
#pragma once

#include <string>

#include "ostrel/platform/shell.hpp"
#include "webkit_api.hpp"

namespace ostrel::platform {

// What every request of one web context shares, for the rest of the run.
struct SchemeState {
  const WebKitApi* api = nullptr;
  std::string origin;
  const RequestHandler* handler = nullptr;
  RunTime run_time;
};

// The protocol handler: on the main thread, reads the request and hands it to
// the handler, which returns at once. A request that cannot be read is
// answered here with 400 "Bad Request" and no body.
void handle_scheme_request(WebKitURISchemeRequest* request, gpointer state);

}  // namespace ostrel::platform
