#include "scheme.hpp"

#include <gio/gio.h>

#include <cstdio>
#include <memory>
#include <optional>
#include <utility>
#include <variant>

#include "body_stream.hpp"
#include "gobject.hpp"
#include "request_form.hpp"
#include "serve/answer.hpp"

namespace ostrel::platform {
namespace {

// Files from this decoded size on are handed to the web view while they are
// decoded; smaller ones are decoded whole first, which costs them nothing.
constexpr std::size_t kStreamFrom = std::size_t{1} << 20;
// The first piece settles the Content-Type; the pieces after it are larger so
// that each hand-over to the main thread carries a worthwhile amount.
constexpr std::size_t kFirstPiece = std::size_t{64} << 10;
constexpr std::size_t kPiece = std::size_t{256} << 10;
// Decoded bytes of one answer that the web view has not read yet, at most
// (plus one piece): decoding waits for the reader beyond it.
constexpr std::size_t kAhead = std::size_t{1} << 20;

double now_ms() { return static_cast<double>(g_get_real_time()) / 1000.0; }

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

// Lives on the main thread only: WebKit objects may be touched nowhere else.
struct OpenRequest {
  SchemeState* state;
  GObjectPtr<WebKitURISchemeRequest> request;
  std::shared_ptr<RequestTimes> times;  // only while a trace is kept
};

std::string_view reason_phrase(int status) {
  switch (status) {
    case 200:
      return "OK";
    case 400:
      return "Bad Request";
    case 500:
      return "Internal Server Error";
    default:
      return {};
  }
}

// Hands the status and headers of `head` to the web view as the response of
// `open`, with `body` (`length` bytes in all) to be read from.
void send(const OpenRequest& open, const serve::AssetResponse& head, GInputStream* body,
          std::size_t length) {
  const WebKitApi& api = *open.state->api;
  auto response = adopt(api.webkit_uri_scheme_response_new(body, static_cast<gint64>(length)));

  const std::string reason(reason_phrase(head.status));
  api.webkit_uri_scheme_response_set_status(response.get(), static_cast<guint>(head.status),
                                            reason.empty() ? nullptr : reason.c_str());
  if (const std::string* type = head.header("Content-Type")) {
    api.webkit_uri_scheme_response_set_content_type(response.get(), type->c_str());
  }
  SoupMessageHeaders* headers = api.soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  for (const auto& header : head.headers) {
    api.soup_message_headers_append(headers, header.name.c_str(), header.value.c_str());
  }
  api.webkit_uri_scheme_response_set_http_headers(response.get(), headers);  // takes them
  api.webkit_uri_scheme_request_finish_with_response(open.request.get(), response.get());
}

// The hooks through which a body reports to the trace.
BodyHooks trace_hooks(const OpenRequest& open) {
  BodyHooks hooks;
  if (!open.times) return hooks;
  const std::string& file = open.state->trace_path;
  hooks.first_bytes = [times = open.times] { times->first_bytes = now_ms(); };
  hooks.last_bytes = [times = open.times, &file] {
    times->last_bytes = now_ms();
    append_trace(file, *times);
  };
  hooks.gone = [times = open.times, &file] { append_trace(file, *times); };
  return hooks;
}

// Hands a whole answer to the web view.
void finish(const OpenRequest& open, serve::AssetResponse answer) {
  const std::size_t length = answer.body.size();
  auto body = adopt(body_stream_new(trace_hooks(open)));
  body_stream_push(body.get(), std::move(answer.body), true);
  send(open, answer, body.get(), length);
}

// A request on its way through the workers. Whatever becomes of the task
// that holds it, the request is answered (500 when nothing else was) and
// released on the main thread, never on a worker.
class PendingAnswer {
 public:
  explicit PendingAnswer(std::unique_ptr<OpenRequest> open) : open_(std::move(open)) {}
  PendingAnswer(PendingAnswer&&) noexcept = default;
  PendingAnswer& operator=(PendingAnswer&&) noexcept = default;
  PendingAnswer(const PendingAnswer&) = delete;
  PendingAnswer& operator=(const PendingAnswer&) = delete;

  ~PendingAnswer() {
    if (!open_) return;
    then_on_main([](std::unique_ptr<OpenRequest> open) {
      finish(*open, serve::failure_answer(open->state->origin, "the request was not answered"));
    });
  }

  // Runs `next` with the request on the main thread.
  template <typename F>
  void then_on_main(F next) {
    invoke_on(nullptr, [open = std::move(open_), next = std::move(next)]() mutable {
      next(std::move(open));
    });
  }

 private:
  std::unique_ptr<OpenRequest> open_;
};

// One answer handed over while it is decoded. Main thread only, except for
// the decoder, which is moved to a worker for each piece and back.
struct Transfer {
  SchemeState* state = nullptr;
  GInputStream* body = nullptr;  // not owned: the web view holds it; null once it let go
  std::optional<assets::StreamDecoder> decoder;
  bool decoding = false;
  bool holds_slot = true;
};

// Lets the next waiting large answer start, once per transfer.
void release_slot(Transfer& transfer) {
  if (!transfer.holds_slot) return;
  transfer.holds_slot = false;
  transfer.state->streams.release();
}

void pump(const std::shared_ptr<Transfer>& transfer);

// Back on the main thread with the next piece.
void deliver(const std::shared_ptr<Transfer>& transfer, assets::StreamDecoder decoder,
             assets::Bytes piece, assets::StreamDecoder::Status status) {
  transfer->decoding = false;
  if (transfer->body == nullptr) {  // the reader went away meanwhile
    release_slot(*transfer);
    return;
  }
  // Pushing may let the web view finish reading and drop the body at once.
  auto body = retain(transfer->body);
  switch (status) {
    case assets::StreamDecoder::Status::more:
      transfer->decoder.emplace(std::move(decoder));
      body_stream_push(body.get(), std::move(piece));
      pump(transfer);
      break;
    case assets::StreamDecoder::Status::done:
      body_stream_push(body.get(), std::move(piece), true);
      release_slot(*transfer);
      break;
    case assets::StreamDecoder::Status::failed:
      body_stream_push(body.get(), std::move(piece));
      body_stream_fail(body.get());
      release_slot(*transfer);
      break;
  }
}

// Decodes the next piece on a worker unless one is on its way or the reader
// is far enough behind.
void pump(const std::shared_ptr<Transfer>& transfer) {
  if (transfer->decoding || !transfer->decoder || transfer->body == nullptr) return;
  if (body_stream_unread(transfer->body) >= kAhead) return;
  transfer->decoding = true;
  assets::StreamDecoder decoder = std::move(*transfer->decoder);
  transfer->decoder.reset();
  transfer->state->pool->spawn([transfer, decoder = std::move(decoder)]() mutable {
    assets::Bytes piece(kPiece);
    const auto step = decoder.decode_some(piece);
    piece.resize(step.written);
    invoke_on(nullptr, [transfer = std::move(transfer), decoder = std::move(decoder),
                        piece = std::move(piece), status = step.status]() mutable {
      deliver(transfer, std::move(decoder), std::move(piece), status);
    });
  });
}

using Started = std::variant<serve::AssetResponse, serve::StreamedAnswer>;

// On the main thread with the head of a large answer.
void begin_stream(std::unique_ptr<OpenRequest> open, const std::shared_ptr<Transfer>& transfer,
                  Started started) {
  if (auto* whole = std::get_if<serve::AssetResponse>(&started)) {
    finish(*open, std::move(*whole));
    release_slot(*transfer);
    return;
  }
  auto& streamed = std::get<serve::StreamedAnswer>(started);
  transfer->decoder.emplace(std::move(streamed.rest));

  BodyHooks hooks = trace_hooks(*open);
  hooks.drained = [transfer](std::size_t /*unread*/) { pump(transfer); };
  hooks.gone = [transfer, traced = std::move(hooks.gone)] {
    transfer->body = nullptr;
    if (!transfer->decoding) {
      transfer->decoder.reset();
      release_slot(*transfer);
    }
    if (traced) traced();
  };
  auto body = adopt(body_stream_new(std::move(hooks)));
  transfer->body = body.get();
  body_stream_push(body.get(), std::move(streamed.head.body));
  send(*open, streamed.head, body.get(), streamed.length);
  pump(transfer);
}

std::vector<std::pair<const char*, const char*>> header_list(const WebKitApi& api,
                                                             SoupMessageHeaders* headers) {
  std::vector<std::pair<const char*, const char*>> list;
  if (headers == nullptr) return list;
  SoupMessageHeadersIter iter;
  api.soup_message_headers_iter_init(&iter, headers);
  const char* name = nullptr;
  const char* value = nullptr;
  while (api.soup_message_headers_iter_next(&iter, &name, &value)) list.emplace_back(name, value);
  return list;
}

// On the main thread, when a large answer's turn has come: its first piece is
// decoded on a worker, then it goes to the web view.
void start_stream(std::unique_ptr<OpenRequest> open, serve::Request request,
                  serve::StreamSource source) {
  SchemeState& state = *open->state;
  auto transfer = std::make_shared<Transfer>();
  transfer->state = &state;
  state.pool->spawn([&state, transfer, request = std::move(request), source = std::move(source),
                     pending = PendingAnswer(std::move(open))]() mutable {
    Started started =
        serve::start_streamed_answer(*state.store, state.origin, request, source, kFirstPiece);
    pending.then_on_main(
        [transfer, started = std::move(started)](std::unique_ptr<OpenRequest> open) mutable {
          begin_stream(std::move(open), transfer, std::move(started));
        });
  });
}

// On a worker: looks the path up; answers a small file whole at once, and
// hands a large one back to the main thread to wait for its turn to stream.
void answer_on_worker(SchemeState& state, serve::Request request, PendingAnswer pending,
                      const std::shared_ptr<RequestTimes>& times) {
  const assets::AssetStore& store = *state.store;
  const std::string_view origin = state.origin;
  auto source =
      serve::find_stream_source(store, serve::request_path(request.uri, origin), kStreamFrom);
  if (times) times->looked_up = now_ms();
  if (!source) {
    pending.then_on_main(
        [answer = serve::make_asset_response(store, origin, request)](
            std::unique_ptr<OpenRequest> open) mutable { finish(*open, std::move(answer)); });
    return;
  }
  pending.then_on_main([request = std::move(request),
                        source = std::move(*source)](std::unique_ptr<OpenRequest> open) mutable {
    StreamGate& gate = open->state->streams;
    gate.admit([open = std::move(open), request = std::move(request),
                source = std::move(source)]() mutable {
      start_stream(std::move(open), std::move(request), std::move(source));
    });
  });
}

}  // namespace

void handle_scheme_request(WebKitURISchemeRequest* request, gpointer data) {
  auto& state = *static_cast<SchemeState*>(data);
  const WebKitApi& api = *state.api;
  const double received = now_ms();
  auto open = std::make_unique<OpenRequest>(OpenRequest{&state, retain(request), nullptr});

  // Everything the task needs is read here, on the main thread.
  const RawRequest raw{
      .uri = api.webkit_uri_scheme_request_get_uri(request),
      .method = api.webkit_uri_scheme_request_get_http_method(request),
      .headers = header_list(api, api.webkit_uri_scheme_request_get_http_headers(request)),
  };
  if (!state.trace_path.empty()) {
    open->times = std::make_shared<RequestTimes>();
    open->times->path = std::string(serve::request_path(raw.uri, state.origin));
    open->times->received = received;
  }
  std::optional<serve::Request> readable = read_request(raw);
  if (!readable) {
    // No body; like every answer of the origin, it names the origin.
    serve::AssetResponse bad;
    bad.status = 400;
    bad.headers.push_back({"Access-Control-Allow-Origin", state.origin});
    finish(*open, std::move(bad));
    return;
  }

  auto times = open->times;
  state.pool->spawn([&state, request = std::move(*readable),
                     pending = PendingAnswer(std::move(open)), times = std::move(times)]() mutable {
    answer_on_worker(state, std::move(request), std::move(pending), times);
  });
}

}  // namespace ostrel::platform
