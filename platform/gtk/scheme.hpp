// The application origin's requests: read on the main thread, answered by a
// worker, finished on the main thread again.
#pragma once

#include <string>

#include "stream_gate.hpp"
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
  // Where one line per answered request goes; empty: nowhere.
  std::string trace_path;

  // Large files are answered while they are decoded, 16 at a time: each
  // holds the decoder's window (4 MiB at most) and at most about 1 MiB of
  // decoded bytes that the web view has not read. Further ones wait, in the
  // order they came, until one of these ends; none is refused. Main thread
  // only.
  StreamGate streams{16};
};

// The protocol handler: on the main thread, reads the request and moves it
// into a task of the pool at once. A request that cannot be read is answered
// here with 400 "Bad Request" and no body.
void handle_scheme_request(WebKitURISchemeRequest* request, gpointer state);

}  // namespace ostrel::platform
