#include "scheme.hpp"

#include <gio/gio.h>

#include <memory>
#include <utility>
#include <vector>

#include "body_stream.hpp"
#include "gobject.hpp"
#include "request_form.hpp"
#include "worker_pool.hpp"

namespace ostrel::platform {
namespace {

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

// The answer of one request as the web view takes it: the response with its
// body stream, and the body fed piece by piece. Main thread only.
class SchemeSink final : public AnswerSink {
 public:
  SchemeSink(const WebKitApi& api, WebKitURISchemeRequest* request)
      : api_(api), request_(retain(request)) {}

  void head(int status, std::span<const HttpHeader> headers, std::size_t length,
            ReaderEvents events) override {
    if (!request_ || response_) return;
    // The web view holds the stream for as long as it reads; once it lets go
    // nothing more is pushed.
    events.gone = [link = link_, gone = std::move(events.gone)] {
      link->stream = nullptr;
      if (gone) gone();
    };
    body_ = adopt(body_stream_new(std::move(events)));
    link_->stream = body_.get();
    response_ =
        adopt(api_.webkit_uri_scheme_response_new(body_.get(), static_cast<gint64>(length)));

    const std::string reason(reason_phrase(status));
    api_.webkit_uri_scheme_response_set_status(response_.get(), static_cast<guint>(status),
                                               reason.empty() ? nullptr : reason.c_str());
    for (const HttpHeader& header : headers) {
      if (header.name == "Content-Type") {
        api_.webkit_uri_scheme_response_set_content_type(response_.get(), header.value.c_str());
        break;
      }
    }
    SoupMessageHeaders* list = api_.soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    for (const HttpHeader& header : headers) {
      api_.soup_message_headers_append(list, header.name.c_str(), header.value.c_str());
    }
    api_.webkit_uri_scheme_response_set_http_headers(response_.get(), list);  // takes them
  }

  // The response goes to the web view with the body's first bytes (or its
  // end) already in the stream, so that its first read finds them.
  void piece(BodyBytes bytes) override {
    // Pushing may let the web view finish reading and drop the body at once.
    if (auto body = retain(link_->stream)) body_stream_push(body.get(), std::move(bytes));
    send();
  }

  void end() override {
    if (auto body = retain(link_->stream)) body_stream_push(body.get(), {}, true);
    send();
  }

  void fail() override {
    if (auto body = retain(link_->stream)) body_stream_fail(body.get());
    send();
  }

 private:
  void send() {
    if (!response_ || !request_) return;
    api_.webkit_uri_scheme_request_finish_with_response(request_.get(), response_.get());
    request_.reset();
    response_.reset();
    body_.reset();  // the web view holds it now
  }

  struct Link {
    GInputStream* stream = nullptr;  // the web view's while it reads; null once it let go
  };
  const WebKitApi& api_;
  GObjectPtr<WebKitURISchemeRequest> request_;  // until the response is sent
  GObjectPtr<WebKitURISchemeResponse> response_;
  GObjectPtr<GInputStream> body_;
  std::shared_ptr<Link> link_ = std::make_shared<Link>();
};

// Whichever thread drops the sink last, it is released on the main thread:
// WebKit objects may be touched nowhere else.
struct ReleaseOnMain {
  void operator()(AnswerSink* sink) const {
    invoke_on(nullptr, [owned = std::unique_ptr<AnswerSink>(sink)]() mutable { owned.reset(); });
  }
};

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

}  // namespace

void handle_scheme_request(WebKitURISchemeRequest* request, gpointer data) {
  auto& state = *static_cast<SchemeState*>(data);
  const WebKitApi& api = *state.api;
  std::shared_ptr<AnswerSink> sink(std::make_unique<SchemeSink>(api, request).release(),
                                   ReleaseOnMain{});

  // Everything the handler needs is read here, on the main thread.
  const RawRequest raw{
      .uri = api.webkit_uri_scheme_request_get_uri(request),
      .method = api.webkit_uri_scheme_request_get_http_method(request),
      .headers = header_list(api, api.webkit_uri_scheme_request_get_http_headers(request)),
  };
  std::optional<OriginRequest> readable = read_request(raw);
  if (!readable) {
    // No body; like every answer of the origin, it names the origin.
    const HttpHeader allow{"Access-Control-Allow-Origin", state.origin};
    sink->head(400, std::span(&allow, 1), 0, {});
    sink->end();
    return;
  }
  (*state.handler)(std::move(*readable), std::move(sink), state.run_time);
}

}  // namespace ostrel::platform
