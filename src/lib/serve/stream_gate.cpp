/*
 * Counts open answers against the limit; release passes a freed slot to the oldest queued start.
 */
#include "serve/stream_gate.hpp"

#include <utility>

namespace ostrel::serve {

void StreamGate::admit(std::function<void()> start) {
  if (open_ < limit_) {
    ++open_;
    start();
  } else {
    waiting_.push_back(std::move(start));
  }
}

void StreamGate::release() {
  // An unmatched release is ignored.
  if (open_ == 0) return;
  --open_;
  if (waiting_.empty()) return;
  std::function<void()> next = std::move(waiting_.front());
  waiting_.pop_front();
  ++open_;
  next();
}

}  // namespace ostrel::serve
