// Answering one request of the application origin from the asset store.
//
// The shell hands the request over on its main thread and runs
// answer_asset_request in a task on a worker thread. Everything here reads
// only its arguments and the immutable store, so any number of requests may
// be answered at once.
#pragma once

#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "assets/asset_table.hpp"
#include "assets/stream_decoder.hpp"
#include "serve/resolve.hpp"

namespace ostrel::serve {

struct Header {
  std::string name;
  std::string value;

  friend bool operator==(const Header&, const Header&) = default;
};

// A request as the shell hands it over. Only `uri` is read: every method,
// header and body gets the same answer.
struct Request {
  std::string uri;  // the full address, e.g. "ostrel://localhost/assets/geo.json?x"
  std::string method = "GET";
  std::vector<Header> headers = {};
  assets::Bytes body = {};
};

// The answer, whole: headers in the order they are to be sent, the body the
// complete decoded file or the failure's message.
struct AssetResponse {
  int status = 200;
  std::vector<Header> headers;
  assets::Bytes body;

  // The value of the first header named `name` (exact spelling), or nullptr.
  [[nodiscard]] const std::string* header(std::string_view name) const;
};

// Where the answer goes. answer_asset_request calls respond exactly once, on
// the thread it runs on.
class Responder {
 public:
  virtual ~Responder() = default;
  virtual void respond(AssetResponse response) = 0;

 protected:
  Responder() = default;
  Responder(const Responder&) = default;
  Responder& operator=(const Responder&) = default;
};

// The path part of `uri` for the window's `origin` (scheme "://" host, no port,
// no trailing "/"): query and fragment cut, the origin stripped. An address of
// another origin gives the empty path.
[[nodiscard]] std::string_view request_path(std::string_view uri, std::string_view origin);

// The failure answer: status 500, "text/plain", Access-Control-Allow-Origin
// naming `origin` (left out only when it cannot be a header value), and
// `message` as the body.
[[nodiscard]] AssetResponse failure_answer(std::string_view origin, std::string_view message);

// The answer for one request: status 200 with the resolved file, or status 500
// with the failure's message; Access-Control-Allow-Origin names `origin` on
// both.
[[nodiscard]] AssetResponse make_asset_response(const assets::AssetStore& store,
                                                std::string_view origin, const Request& request);

// An answer whose body is handed on while it is decoded: `head` holds the
// status, the headers and the body's first bytes; `rest` decodes what
// follows them; `length` is the whole body's.
struct StreamedAnswer {
  AssetResponse head;
  assets::StreamDecoder rest;
  std::size_t length = 0;
};

// The answer for a request whose file is `source` (find_stream_source of its
// path): a StreamedAnswer when the first `first_bytes` decoded bytes (at
// least assets::kSniffWindow) settle its MIME type, otherwise exactly what
// make_asset_response gives. Same status, headers and bytes either way.
[[nodiscard]] std::variant<AssetResponse, StreamedAnswer> start_streamed_answer(
    const assets::AssetStore& store, std::string_view origin, const Request& request,
    const StreamSource& source, std::size_t first_bytes);

// make_asset_response, handed to `responder`.
void answer_asset_request(const assets::AssetStore& store, std::string_view origin,
                          const Request& request, Responder& responder);

}  // namespace ostrel::serve
