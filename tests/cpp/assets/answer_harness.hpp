// A shell of the tests' own for the answering policy: a sink that keeps what
// it is handed and a reader that takes it at the pace a test chooses.
#pragma once

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "serve/answering.hpp"

namespace ostrel::serve::testing {

// One answer as the sink received it, and its reader. Owned by the test; the
// sink only points at it.
struct Received {
  int heads = 0;
  int status = 0;
  std::vector<Header> headers;
  std::size_t length = 0;
  std::size_t pieces = 0;
  std::string unread;  // handed over, not taken yet
  std::string body;    // taken by the reader
  bool ended = false;
  bool failed = false;
  bool gone = false;
  std::size_t most_unread = 0;
  std::size_t pushed_after_gone = 0;
  ReaderEvents events;

  [[nodiscard]] bool complete() const { return ended && unread.empty(); }

  // Takes up to `count` bytes, as one read of the web view does.
  void read(std::size_t count) {
    if (gone || heads == 0) return;
    const std::size_t n = std::min(count, unread.size());
    if (n == 0 && !ended) return;  // the read waits for more
    body.append(unread, 0, n);
    unread.erase(0, n);
    if (events.drained) events.drained(unread.size());
  }

  // The reader lets go, as the web view does at the end or when the page
  // aborts: what it held of the answer is released.
  void leave() {
    if (gone) return;
    gone = true;
    ReaderEvents held = std::move(events);
    events = {};
    if (held.gone) held.gone();
  }
};

class TestSink final : public AnswerSink {
 public:
  explicit TestSink(Received& received) : r_(received) {}
  void head(int status, const std::vector<Header>& headers, std::size_t length,
            ReaderEvents events) override {
    ++r_.heads;
    r_.status = status;
    r_.headers = headers;
    r_.length = length;
    r_.events = std::move(events);
  }
  void piece(assets::Bytes bytes) override {
    if (r_.gone) {
      ++r_.pushed_after_gone;
      return;
    }
    ++r_.pieces;
    r_.unread.append(bytes.begin(), bytes.end());
    r_.most_unread = std::max(r_.most_unread, r_.unread.size());
  }
  void end() override { r_.ended = true; }
  void fail() override { r_.failed = true; }

 private:
  Received& r_;
};

inline std::shared_ptr<AnswerSink> sink_for(Received& received) {
  return std::make_shared<TestSink>(received);
}

}  // namespace ostrel::serve::testing
