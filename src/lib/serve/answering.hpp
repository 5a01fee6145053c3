// How requests of the application origin are answered over time: which
// answers are handed on while they are decoded, in which pieces, how far
// decoding may run ahead of the reader, how many such answers are decoded at
// once, the hand-over between worker threads and the main thread, the answer
// of a request whose task was lost, and the request trace.
//
// The shell provides the threads and a sink per request; everything here is
// plain C++, so a second shell gets the same answers without writing any of
// it again.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "assets/asset_table.hpp"
#include "serve/answer.hpp"

namespace ostrel::serve {

using Job = std::function<void()>;

// The shell's threads. Both may be called from any thread.
struct Dispatch {
  std::function<void(Job)> to_worker;  // queued on a worker; returns at once
  std::function<void(Job)> to_main;    // runs on the main thread, at once when called there
};

// What the shell hears of the reader of one body, on the main thread.
struct ReaderEvents {
  // After each read that took bytes or met the end: bytes handed over and
  // still unread.
  std::function<void(std::size_t unread)> drained;
  // The reader let go: nothing more will be read.
  std::function<void()> gone;
};

// Where one answer goes. Used on the main thread only.
class AnswerSink {
 public:
  virtual ~AnswerSink() = default;
  // Once, first: the status, the headers in order and the whole body's length.
  virtual void head(int status, const std::vector<Header>& headers, std::size_t length,
                    ReaderEvents events) = 0;
  virtual void piece(assets::Bytes bytes) = 0;
  virtual void end() = 0;
  virtual void fail() = 0;

 protected:
  AnswerSink() = default;
  AnswerSink(const AnswerSink&) = default;
  AnswerSink& operator=(const AnswerSink&) = default;
};

struct AnswerLimits {
  // Files from this decoded size on are handed on while they are decoded;
  // smaller ones are decoded whole first, which costs them nothing.
  std::size_t stream_from = std::size_t{1} << 20;
  // The first piece settles the Content-Type; the pieces after it are larger
  // so that each hand-over to the main thread carries a worthwhile amount.
  std::size_t first_piece = std::size_t{64} << 10;
  std::size_t piece = std::size_t{256} << 10;
  // Decoded bytes of one answer that its reader has not taken yet, at most
  // (plus one piece): decoding waits for the reader beyond it.
  std::size_t ahead = std::size_t{1} << 20;
  // Answers decoded while they are handed on, at once: each holds the
  // decoder's window (4 MiB at most) and its run of unread bytes. Further
  // ones wait, in the order they came, until one of these ends; none is
  // refused.
  unsigned streams_at_once = 16;
};

namespace detail {
struct AnsweringState;
}

class Answering {
 public:
  // `store` must outlive every answer. With `trace_path`, one line per
  // answered request is appended to that file: the path, then the wall-clock
  // times (milliseconds since the epoch, three decimals) at which the request
  // was received, its path looked up, its first body bytes and its last ones
  // taken by the reader, separated by tabs; "-" for a step never reached.
  Answering(const assets::AssetStore& store, std::string origin, std::string trace_path = {},
            AnswerLimits limits = {});

  // On the main thread: hands the request to a worker and returns. The sink
  // gets the answer of make_asset_response, the same status, headers and
  // bytes whether it is sent whole or in pieces, or the failure answer when
  // a task of the request was lost.
  void answer(Request request, std::shared_ptr<AnswerSink> sink, const Dispatch& dispatch) const;

  // Large answers being decoded, and those waiting for their turn (main
  // thread).
  [[nodiscard]] unsigned streams_open() const;
  [[nodiscard]] std::size_t streams_waiting() const;

 private:
  std::shared_ptr<detail::AnsweringState> state_;
};

}  // namespace ostrel::serve
