// A bound on the answers that are decoded while they are handed on: each one
// holds a decoder's window and a bounded run of decoded bytes, so bounding
// their number bounds the memory they take together.
#pragma once

#include <deque>
#include <functional>

namespace ostrel::serve {

// Used from one thread only (the main thread): no lock.
class StreamGate {
 public:
  explicit StreamGate(unsigned limit) : limit_(limit < 1 ? 1 : limit) {}

  // Runs `start` at once while fewer than `limit` answers are open, and
  // counts it as open; otherwise queues it behind the others that wait.
  void admit(std::function<void()> start);

  // One open answer has ended: the longest-waiting one starts, if any.
  void release();

  [[nodiscard]] unsigned open() const { return open_; }
  [[nodiscard]] std::size_t waiting() const { return waiting_.size(); }

 private:
  unsigned limit_;
  unsigned open_ = 0;
  std::deque<std::function<void()>> waiting_;
};

}  // namespace ostrel::serve
