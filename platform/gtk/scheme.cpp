#include "scheme.hpp"

#include <gio/gio.h>

#include <optional>
#include <utility>

#include "gobject.hpp"
#include "request_form.hpp"
#include "serve/answer.hpp"

namespace ostrel::platform {
namespace {

// Lives on the main thread only: WebKit objects may be touched nowhere else.
struct OpenRequest {
  const WebKitApi* api;
  GObjectPtr<WebKitURISchemeRequest> request;
};

GBytesPtr bytes_owning(assets::Bytes body) {
  auto holder = std::make_unique<assets::Bytes>(std::move(body));
  const auto* data = holder->data();
  const auto size = holder->size();
  return GBytesPtr(g_bytes_new_with_free_func(
      data, size,
      [](gpointer owned) {
        std::unique_ptr<assets::Bytes> drop(static_cast<assets::Bytes*>(owned));
      },
      holder.release()));
}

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

// Hands `answer` to the web view as the response of `open`.
void finish(const OpenRequest& open, serve::AssetResponse answer) {
  const WebKitApi& api = *open.api;
  const auto length = static_cast<gint64>(answer.body.size());
  auto bytes = bytes_owning(std::move(answer.body));
  auto stream = adopt(g_memory_input_stream_new_from_bytes(bytes.get()));
  auto response = adopt(api.webkit_uri_scheme_response_new(stream.get(), length));

  const std::string reason(reason_phrase(answer.status));
  api.webkit_uri_scheme_response_set_status(response.get(), static_cast<guint>(answer.status),
                                            reason.empty() ? nullptr : reason.c_str());
  if (const std::string* type = answer.header("Content-Type")) {
    api.webkit_uri_scheme_response_set_content_type(response.get(), type->c_str());
  }
  SoupMessageHeaders* headers = api.soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  for (const auto& header : answer.headers) {
    api.soup_message_headers_append(headers, header.name.c_str(), header.value.c_str());
  }
  api.webkit_uri_scheme_response_set_http_headers(response.get(), headers);  // takes them
  api.webkit_uri_scheme_request_finish_with_response(open.request.get(), response.get());
}

// The responder a task answers through. It moves the answer back to the main
// thread; if the task ends without answering, the request is still answered
// (500) and released there, never on the worker.
class MainThreadResponder final : public serve::Responder {
 public:
  explicit MainThreadResponder(std::unique_ptr<OpenRequest> open) : open_(std::move(open)) {}
  MainThreadResponder(MainThreadResponder&&) noexcept = default;
  MainThreadResponder& operator=(MainThreadResponder&&) noexcept = default;
  MainThreadResponder(const MainThreadResponder&) = delete;
  MainThreadResponder& operator=(const MainThreadResponder&) = delete;

  ~MainThreadResponder() override {
    if (open_) {
      serve::AssetResponse failure;
      failure.status = 500;
      failure.headers.push_back({"Content-Type", "text/plain"});
      const std::string_view message = "the request was not answered";
      failure.body.assign(message.begin(), message.end());
      respond(std::move(failure));
    }
  }

  void respond(serve::AssetResponse response) override {
    if (!open_) return;  // answered once already
    invoke_on(nullptr, [open = std::move(open_), response = std::move(response)]() mutable {
      finish(*open, std::move(response));
    });
  }

 private:
  std::unique_ptr<OpenRequest> open_;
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
  const auto& state = *static_cast<const SchemeState*>(data);
  const WebKitApi& api = *state.api;
  auto open = std::make_unique<OpenRequest>(OpenRequest{&api, retain(request)});

  // Everything the task needs is read here, on the main thread.
  const RawRequest raw{
      .uri = api.webkit_uri_scheme_request_get_uri(request),
      .method = api.webkit_uri_scheme_request_get_http_method(request),
      .headers = header_list(api, api.webkit_uri_scheme_request_get_http_headers(request)),
  };
  std::optional<serve::Request> readable = read_request(raw);
  if (!readable) {
    serve::AssetResponse bad;
    bad.status = 400;
    finish(*open, std::move(bad));
    return;
  }

  const assets::AssetStore* store = state.store;
  std::string_view origin = state.origin;
  state.pool->spawn([store, origin, request = std::move(*readable),
                     responder = MainThreadResponder(std::move(open))]() mutable {
    serve::answer_asset_request(*store, origin, request, responder);
  });
}

}  // namespace ostrel::platform
