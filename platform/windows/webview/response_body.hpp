// The body of one answer as the web view reads it: a stream of our own, fed
// piece by piece on the main thread and read by the web view on a thread of
// its own, each piece kept with its owner until it is read.
#pragma once

#include <objidl.h>

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

#include "com.hpp"
#include "ostrel/platform/shell.hpp"

namespace ostrel::platform {

// What the stream holds between the feeding side and the reader. Every member
// function may be called on any thread.
class BodyFeed {
 public:
  // `events` run on the main thread through `on_main`.
  BodyFeed(ReaderEvents events, std::function<void(Job)> on_main);
  BodyFeed(const BodyFeed&) = delete;
  BodyFeed& operator=(const BodyFeed&) = delete;

  // Appends bytes to be read, kept with their owner until they are. Ignored
  // once the body was ended or failed, or the reader let go.
  void push(BodyBytes piece);
  // No more will come: reads return what is left, then the end.
  void end();
  // The body cannot be completed: once what came is read, reads fail.
  void fail();

  // The reader's side: up to `count` bytes into `buffer`, waiting while
  // nothing is there and the body is still open. S_OK with the bytes, S_FALSE
  // with fewer than asked for when the end was met, E_FAIL once a failed
  // body's bytes are all read.
  HRESULT read(void* buffer, ULONG count, ULONG* taken);
  // Bytes read so far.
  [[nodiscard]] std::size_t position();
  // The reader let go: nothing is kept, nothing more is taken, and `gone` is
  // reported.
  void let_go();

 private:
  enum class End : std::uint8_t { open, ended, failed };

  void post(Job job) const;

  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<BodyBytes> pieces_;
  std::size_t front_offset_ = 0;  // bytes of pieces_.front() already read
  std::size_t unread_ = 0;
  std::size_t position_ = 0;
  End end_ = End::open;
  bool gone_ = false;
  // Shared with the reports on their way to the main thread, so that the
  // functions are released there.
  std::shared_ptr<ReaderEvents> events_;
  std::function<void(Job)> on_main_;
};

// The stream the web view reads, with one reference (the caller's), and the
// feed it reads from. When the stream's last reference is released the feed
// lets go. `length` is the whole body's size, as the stream reports it.
struct ResponseBody {
  ComPtr<IStream> stream;
  std::shared_ptr<BodyFeed> feed;
};
[[nodiscard]] ResponseBody make_response_body(ReaderEvents events, std::function<void(Job)> on_main,
                                              std::size_t length);

}  // namespace ostrel::platform
