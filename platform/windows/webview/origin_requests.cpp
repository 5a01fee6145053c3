#include "origin_requests.hpp"

#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "request_form.hpp"
#include "response_body.hpp"

namespace ostrel::platform {
namespace {

const wchar_t* reason_phrase(int status) {
  switch (status) {
    case 200:
      return L"OK";
    case 400:
      return L"Bad Request";
    case 500:
      return L"Internal Server Error";
    default:
      return L"";
  }
}

// The answer of one request as the web view takes it. The web view requires
// a response's stream to hold all of its content by the time the request's
// deferral is completed, and reads every stream on one thread of its own, so
// a stream that made it wait for bytes still being decoded would hold up
// every other answer. The response is therefore made, and the deferral
// completed, once the whole body is in the stream: the serving layer's pieces
// go into it as they are decoded, without a copy, and each is reported taken
// at once, since the web view reads none of them before the end. Main thread
// only.
class OriginSink final : public AnswerSink {
 public:
  OriginSink(const OriginAnswering& answering,
             ComPtr<ICoreWebView2WebResourceRequestedEventArgs> args,
             ComPtr<ICoreWebView2Deferral> deferral)
      : environment_(answering.environment),
        args_(std::move(args)),
        deferral_(std::move(deferral)),
        open_(answering.open),
        on_main_(answering.run_time.on_main) {}
  OriginSink(const OriginSink&) = delete;
  OriginSink& operator=(const OriginSink&) = delete;

  ~OriginSink() override {
    // A body left incomplete fails rather than keep its reader waiting.
    if (feed_) feed_->fail();
    // An answer never given still lets the web view go on with the request.
    if (deferral_ && *open_) deferral_->Complete();
  }

  void head(int status, std::span<const HttpHeader> headers, std::size_t length,
            ReaderEvents events) override {
    if (!args_ || stream_) return;
    drained_ = events.drained;
    ResponseBody body = make_response_body(std::move(events), on_main_, length);
    stream_ = std::move(body.stream);
    feed_ = std::move(body.feed);
    status_ = status;
    std::string lines;
    for (const HttpHeader& header : headers) {
      if (!lines.empty()) lines.append("\r\n");
      lines.append(header.name).append(": ").append(header.value);
    }
    headers_ = utf16_lossy(lines);
  }

  void piece(BodyBytes bytes) override {
    if (!feed_) return;
    feed_->push(std::move(bytes));
    if (drained_) drained_(0);
  }

  void end() override {
    if (feed_) feed_->end();
    send();
  }

  void fail() override {
    if (feed_) feed_->fail();
    send();
  }

 private:
  void send() {
    if (!args_ || !stream_) return;
    if (*open_) {
      ComPtr<ICoreWebView2WebResourceResponse> response;
      const HRESULT made = environment_->CreateWebResourceResponse(
          stream_.get(), status_, reason_phrase(status_), headers_.c_str(), response.put());
      if (SUCCEEDED(made) && response) args_->put_Response(response.get());
      deferral_->Complete();
    }
    // The web view holds the stream now, for as long as it reads.
    stream_.reset();
    args_.reset();
    deferral_.reset();
    environment_.reset();
  }

  ComPtr<ICoreWebView2Environment> environment_;
  ComPtr<ICoreWebView2WebResourceRequestedEventArgs> args_;  // until the response is sent
  ComPtr<ICoreWebView2Deferral> deferral_;
  std::shared_ptr<const bool> open_;
  std::function<void(Job)> on_main_;
  std::function<void(std::size_t)> drained_;  // the serving layer's, told of each piece taken
  ComPtr<IStream> stream_;
  std::shared_ptr<BodyFeed> feed_;
  int status_ = 0;
  std::wstring headers_;
};

// Whichever thread drops the sink last, it is released on the main thread:
// the web view's objects may be touched nowhere else.
struct ReleaseOnMain {
  std::function<void(Job)> on_main;
  void operator()(AnswerSink* sink) const {
    auto owned = std::make_shared<std::unique_ptr<AnswerSink>>(sink);
    if (on_main) {
      on_main([owned] { owned->reset(); });
    } else {
      owned->reset();
    }
  }
};

// One header as read off the web view, a part that cannot be read absent.
struct ReadHeader {
  std::optional<std::string> name;
  std::optional<std::string> value;
};

// The request's method and headers, or nothing when the web view could not
// give them.
struct ReadParts {
  std::optional<std::string> method;  // absent: the web view named none
  std::vector<ReadHeader> headers;
};

std::optional<ReadParts> read_parts(ICoreWebView2WebResourceRequest* request) {
  ReadParts parts;
  CoTaskString method;
  if (FAILED(request->get_Method(method.put()))) return std::nullopt;
  if (method.get() != nullptr) {
    auto text = utf8_exact(method.view());
    if (!text) return std::nullopt;
    parts.method = std::move(text);
  }

  ComPtr<ICoreWebView2HttpRequestHeaders> headers;
  if (FAILED(request->get_Headers(headers.put())) || !headers) return std::nullopt;
  ComPtr<ICoreWebView2HttpHeadersCollectionIterator> iterator;
  if (FAILED(headers->GetIterator(iterator.put())) || !iterator) return std::nullopt;
  BOOL more = FALSE;
  if (FAILED(iterator->get_HasCurrentHeader(&more))) return std::nullopt;
  while (more) {
    CoTaskString name;
    CoTaskString value;
    if (FAILED(iterator->GetCurrentHeader(name.put(), value.put()))) return std::nullopt;
    ReadHeader header;
    if (name.get() != nullptr) header.name = utf8_exact(name.view());
    if (value.get() != nullptr) header.value = utf8_exact(value.view());
    parts.headers.push_back(std::move(header));
    if (FAILED(iterator->MoveNext(&more))) return std::nullopt;
  }
  return parts;
}

}  // namespace

bool of_origin(std::wstring_view uri, std::wstring_view origin) {
  if (!uri.starts_with(origin)) return false;
  return uri.size() == origin.size() || uri[origin.size()] == L'/';
}

HRESULT answer_origin_request(const OriginAnswering& answering,
                              ICoreWebView2WebResourceRequestedEventArgs* args) {
  if (args == nullptr || !*answering.open) return S_OK;
  ComPtr<ICoreWebView2WebResourceRequest> request;
  if (FAILED(args->get_Request(request.put())) || !request) return S_OK;
  // An address that cannot be had cannot be told to be ours: left alone.
  CoTaskString uri;
  if (FAILED(request->get_Uri(uri.put())) || uri.get() == nullptr) return S_OK;
  if (!of_origin(uri.view(), answering.origin)) return S_OK;

  // Taken at once: the answer comes later, from the handler's threads.
  ComPtr<ICoreWebView2Deferral> deferral;
  const HRESULT deferred = args->GetDeferral(deferral.put());
  if (FAILED(deferred)) return deferred;
  if (!deferral) return E_POINTER;
  std::shared_ptr<AnswerSink> sink(
      std::make_unique<OriginSink>(answering, ComPtr(args), std::move(deferral)).release(),
      ReleaseOnMain{answering.run_time.on_main});

  // Everything the handler needs is read here, on the main thread.
  std::optional<OriginRequest> readable;
  const std::optional<std::string> address = utf8_exact(uri.view());
  if (std::optional<ReadParts> parts = read_parts(request.get())) {
    RawRequest raw;
    raw.uri = address ? address->c_str() : nullptr;
    raw.method = parts->method ? parts->method->c_str() : nullptr;
    raw.headers.reserve(parts->headers.size());
    for (const ReadHeader& header : parts->headers) {
      raw.headers.emplace_back(header.name ? header.name->c_str() : nullptr,
                               header.value ? header.value->c_str() : nullptr);
    }
    readable = read_request(raw);
  }
  const bool answered = answering.handler != nullptr && *answering.handler;
  if (!readable || !answered) {
    // No body; like every answer of the origin, it names the origin.
    const HttpHeader allow{"Access-Control-Allow-Origin", answering.origin_utf8};
    sink->head(readable ? 500 : 400, std::span(&allow, 1), 0, {});
    sink->end();
    return S_OK;
  }
  (*answering.handler)(std::move(*readable), std::move(sink), answering.run_time);
  return S_OK;
}

}  // namespace ostrel::platform
