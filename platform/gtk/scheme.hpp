// The application origin's requests: read on the main thread, answered by a
// worker, finished on the main thread again.
#pragma once

#include <string>

#include "webkit_api.hpp"
#include "worker_pool.hpp"

namespace ostrel::assets {
class AssetStore;
}

namespace ostrel::platform {

// What every request of one web context shares, for the rest of the run.
struct SchemeState {
  const WebKitApi* api = nullptr;
  const assets::AssetStore* store = nullptr;
  std::string origin;
  WorkerPool* pool = nullptr;
};

// The protocol handler: on the main thread, reads the request and moves it
// into a task of the pool at once. A request that cannot be read is answered
// here with 400 "Bad Request" and no body.
void handle_scheme_request(WebKitURISchemeRequest* request, gpointer state);

}  // namespace ostrel::platform
