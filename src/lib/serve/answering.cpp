#include "serve/answering.hpp"

#include <chrono>
#include <cstdio>
#include <optional>
#include <utility>
#include <variant>

#include "assets/stream_decoder.hpp"
#include "serve/resolve.hpp"
#include "serve/stream_gate.hpp"

namespace ostrel::serve {
namespace detail {

// What every request shares, for as long as any of them lives.
struct AnsweringState {
  const assets::AssetStore& store;
  std::string origin;
  std::string trace_path;
  AnswerLimits limits;
  StreamGate gate;  // main thread only
};

}  // namespace detail

namespace {

using detail::AnsweringState;

double now_ms() {
  using Ms = std::chrono::duration<double, std::milli>;
  return Ms(std::chrono::system_clock::now().time_since_epoch()).count();
}

// When one request passed each step, for the request trace.
struct RequestTimes {
  std::string path;
  double received = 0;
  double looked_up = 0;
  double first_bytes = 0;
  double last_bytes = 0;
  bool written = false;
};

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

// One line: the path, then each time in milliseconds since the epoch, "-" for
// a step the request never reached (a reader that went away early).
void append_trace(const std::string& file, RequestTimes& times) {
  if (times.written) return;
  times.written = true;
  std::unique_ptr<std::FILE, FileCloser> out(std::fopen(file.c_str(), "a"));
  if (!out) return;
  std::string line = times.path;
  for (const double t : {times.received, times.looked_up, times.first_bytes, times.last_bytes}) {
    char field[32];
    if (t > 0) {
      std::snprintf(field, sizeof field, "\t%.3f", t);
    } else {
      std::snprintf(field, sizeof field, "\t-");
    }
    line += field;
  }
  line += '\n';
  std::fwrite(line.data(), 1, line.size(), out.get());
}

// One request, from the handler to its answer. The sink and `ended` are
// touched on the main thread only; workers read the shared state and write
// the lookup time before they hand back.
struct Exchange {
  std::shared_ptr<AnsweringState> state;
  Dispatch dispatch;
  std::shared_ptr<AnswerSink> sink;
  std::shared_ptr<RequestTimes> times;  // only while a trace is kept
  bool ended = false;                   // the last piece has been handed over
};
using ExchangePtr = std::shared_ptr<Exchange>;

// What a job leaves behind when it is dropped without having run: it posts
// its fallback to the main thread unless the job disarmed it first, so that
// a lost task still ends its request.
class Fallback {
 public:
  Fallback(std::function<void(Job)> to_main, Job fallback)
      : to_main_(std::move(to_main)), fallback_(std::move(fallback)) {}
  Fallback(const Fallback&) = delete;
  Fallback& operator=(const Fallback&) = delete;
  ~Fallback() {
    if (fallback_) to_main_(std::move(fallback_));
  }
  void disarm() { fallback_ = nullptr; }

 private:
  std::function<void(Job)> to_main_;
  Job fallback_;
};
using FallbackPtr = std::shared_ptr<Fallback>;

FallbackPtr fallback(const Exchange& exchange, Job job) {
  return std::make_shared<Fallback>(exchange.dispatch.to_main, std::move(job));
}

// Reports the reader to the trace, then to `drained` and `gone`.
ReaderEvents reader_events(const ExchangePtr& exchange,
                           std::function<void(std::size_t)> drained = nullptr, Job gone = nullptr) {
  ReaderEvents events;
  events.drained = [exchange, then = std::move(drained)](std::size_t unread) {
    if (const auto& times = exchange->times) {
      if (times->first_bytes == 0) times->first_bytes = now_ms();
      if (exchange->ended && unread == 0 && times->last_bytes == 0) {
        times->last_bytes = now_ms();
        append_trace(exchange->state->trace_path, *times);
      }
    }
    if (then) then(unread);
  };
  events.gone = [exchange, then = std::move(gone)] {
    if (then) then();
    if (exchange->times) append_trace(exchange->state->trace_path, *exchange->times);
  };
  return events;
}

// Hands a whole answer to the sink.
void send_whole(const ExchangePtr& exchange, AssetResponse answer) {
  AnswerSink& sink = *exchange->sink;
  sink.head(answer.status, answer.headers, answer.body.size(), reader_events(exchange));
  exchange->ended = true;
  if (!answer.body.empty()) sink.piece(std::move(answer.body));
  sink.end();
}

void send_lost(const ExchangePtr& exchange) {
  send_whole(exchange, failure_answer(exchange->state->origin, "the request was not answered"));
}

// One answer handed on while it is decoded. Main thread only, except for the
// decoder, which a worker uses while `decoding` is set.
struct Transfer {
  ExchangePtr exchange;
  std::optional<assets::StreamDecoder> decoder;
  std::size_t unread = 0;  // handed over, not yet taken by the reader
  bool reader = true;      // false once the reader went away
  bool decoding = false;
  bool holds_slot = true;
};
using TransferPtr = std::shared_ptr<Transfer>;

// Lets the next waiting large answer start, once per transfer.
void release_slot(Transfer& transfer) {
  if (!transfer.holds_slot) return;
  transfer.holds_slot = false;
  transfer.exchange->state->gate.release();
}

void hand_over(Transfer& transfer, assets::Bytes piece) {
  transfer.unread += piece.size();
  if (!piece.empty()) transfer.exchange->sink->piece(std::move(piece));
}

void pump(const TransferPtr& transfer);

// Back on the main thread with the next piece.
void deliver(const TransferPtr& transfer, assets::Bytes piece,
             assets::StreamDecoder::Status status) {
  transfer->decoding = false;
  if (!transfer->reader) {  // the reader went away meanwhile
    transfer->decoder.reset();
    release_slot(*transfer);
    return;
  }
  AnswerSink& sink = *transfer->exchange->sink;
  switch (status) {
    case assets::StreamDecoder::Status::more:
      hand_over(*transfer, std::move(piece));
      pump(transfer);
      break;
    case assets::StreamDecoder::Status::done:
      transfer->decoder.reset();
      transfer->exchange->ended = true;
      hand_over(*transfer, std::move(piece));
      sink.end();
      release_slot(*transfer);
      break;
    case assets::StreamDecoder::Status::failed:
      transfer->decoder.reset();
      hand_over(*transfer, std::move(piece));
      sink.fail();
      release_slot(*transfer);
      break;
  }
}

// Decodes the next piece on a worker unless one is on its way or the reader
// is far enough behind.
void pump(const TransferPtr& transfer) {
  if (transfer->decoding || !transfer->decoder || !transfer->reader) return;
  const Exchange& exchange = *transfer->exchange;
  const AnswerLimits& limits = exchange.state->limits;
  if (transfer->unread >= limits.ahead) return;
  transfer->decoding = true;
  auto lost = fallback(
      exchange, [transfer] { deliver(transfer, {}, assets::StreamDecoder::Status::failed); });
  exchange.dispatch.to_worker([transfer, lost, size = limits.piece] {
    lost->disarm();
    assets::Bytes piece(size);
    const auto step = transfer->decoder->decode_some(piece);
    piece.resize(step.written);
    transfer->exchange->dispatch.to_main(
        [transfer, piece = std::move(piece), status = step.status]() mutable {
          deliver(transfer, std::move(piece), status);
        });
  });
}

// On the main thread with the head of a large answer and its decoder in place.
void begin_stream(const TransferPtr& transfer, AssetResponse head, std::size_t length) {
  const ExchangePtr& exchange = transfer->exchange;
  ReaderEvents events = reader_events(
      exchange,
      [transfer](std::size_t unread) {
        transfer->unread = unread;
        pump(transfer);
      },
      [transfer] {
        transfer->reader = false;
        if (!transfer->decoding) {
          transfer->decoder.reset();
          release_slot(*transfer);
        }
      });
  exchange->sink->head(head.status, head.headers, length, std::move(events));
  hand_over(*transfer, std::move(head.body));
  pump(transfer);
}

// On the main thread, when a large answer's turn has come: its first piece is
// decoded on a worker, then it goes to the sink.
void start_stream(const ExchangePtr& exchange, const Request& request, const StreamSource& source) {
  auto transfer = std::make_shared<Transfer>();
  transfer->exchange = exchange;
  auto lost = fallback(*exchange, [transfer] {
    send_lost(transfer->exchange);
    release_slot(*transfer);
  });
  exchange->dispatch.to_worker([transfer, lost, request, source] {
    lost->disarm();
    const AnsweringState& state = *transfer->exchange->state;
    auto started =
        start_streamed_answer(state.store, state.origin, request, source, state.limits.first_piece);
    const Dispatch& dispatch = transfer->exchange->dispatch;
    if (auto* whole = std::get_if<AssetResponse>(&started)) {
      dispatch.to_main([transfer, answer = std::move(*whole)]() mutable {
        send_whole(transfer->exchange, std::move(answer));
        release_slot(*transfer);
      });
      return;
    }
    auto& streamed = std::get<StreamedAnswer>(started);
    // The main thread reads the decoder only after the hand-over below.
    transfer->decoder.emplace(std::move(streamed.rest));
    dispatch.to_main(
        [transfer, head = std::move(streamed.head), length = streamed.length]() mutable {
          begin_stream(transfer, std::move(head), length);
        });
  });
}

// On a worker: looks the path up; answers a small file whole at once, and
// hands a large one back to the main thread to wait for its turn to stream.
void look_up(const ExchangePtr& exchange, const Request& request) {
  const AnsweringState& state = *exchange->state;
  auto source = find_stream_source(state.store, request_path(request.uri, state.origin),
                                   state.limits.stream_from);
  if (exchange->times) exchange->times->looked_up = now_ms();
  if (!source) {
    exchange->dispatch.to_main(
        [exchange, answer = make_asset_response(state.store, state.origin, request)]() mutable {
          send_whole(exchange, std::move(answer));
        });
    return;
  }
  exchange->dispatch.to_main([exchange, request, source = std::move(*source)] {
    exchange->state->gate.admit(
        [exchange, request, source] { start_stream(exchange, request, source); });
  });
}

}  // namespace

Answering::Answering(const assets::AssetStore& store, std::string origin, std::string trace_path,
                     AnswerLimits limits)
    : state_(std::make_shared<AnsweringState>(
          AnsweringState{store, std::move(origin), std::move(trace_path), limits,
                         StreamGate(limits.streams_at_once)})) {}

void Answering::answer(Request request, std::shared_ptr<AnswerSink> sink,
                       const Dispatch& dispatch) const {
  auto exchange = std::make_shared<Exchange>(Exchange{state_, dispatch, std::move(sink), nullptr});
  if (!state_->trace_path.empty()) {
    exchange->times = std::make_shared<RequestTimes>();
    exchange->times->received = now_ms();
    exchange->times->path = std::string(request_path(request.uri, state_->origin));
  }
  auto lost = fallback(*exchange, [exchange] { send_lost(exchange); });
  dispatch.to_worker([exchange, lost, request = std::move(request)] {
    lost->disarm();
    look_up(exchange, request);
  });
}

unsigned Answering::streams_open() const { return state_->gate.open(); }

std::size_t Answering::streams_waiting() const { return state_->gate.waiting(); }

}  // namespace ostrel::serve
