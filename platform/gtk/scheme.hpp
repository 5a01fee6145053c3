// The application origin's requests: read on the main thread, answered by a
// worker, finished on the main thread again.
#pragma once

#include <deque>
#include <string>

#include "task.hpp"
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

  // Large files are answered while they are decoded, a few at a time: each
  // holds the decoder's window and at most a bounded run of decoded bytes.
  // Further ones wait, in the order they came, until one of these ends.
  // Main thread only.
  unsigned max_streams = 16;
  unsigned open_streams = 0;
  std::deque<Task> waiting_streams;
};

// The protocol handler: on the main thread, reads the request and moves it
// into a task of the pool at once. A request that cannot be read is answered
// here with 400 "Bad Request" and no body.
void handle_scheme_request(WebKitURISchemeRequest* request, gpointer state);

}  // namespace ostrel::platform
