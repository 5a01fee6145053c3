#include "serve/answer.hpp"

#include <algorithm>
#include <utility>
#include <variant>

#include "assets/content_type.hpp"
#include "serve/resolve.hpp"

namespace ostrel::serve {
namespace {

constexpr std::string_view kAllowOrigin = "Access-Control-Allow-Origin";
constexpr std::string_view kContentType = "Content-Type";
constexpr std::string_view kSecurityPolicy = "Content-Security-Policy";

// A header value may hold visible characters, spaces, tabs and bytes above
// ASCII; a control character (a line break above all) would let the value
// split the header block.
bool valid_header_value(std::string_view value) {
  return std::none_of(value.begin(), value.end(), [](char ch) {
    const auto c = static_cast<unsigned char>(ch);
    return (c < 0x20 && c != '\t') || c == 0x7F;
  });
}

assets::Bytes text_bytes(std::string_view text) { return assets::Bytes(text.begin(), text.end()); }

}  // namespace

AssetResponse failure_answer(std::string_view origin, std::string_view message) {
  AssetResponse response;
  response.status = 500;
  response.headers.push_back({std::string(kContentType), "text/plain"});
  // An origin that cannot be a header value cannot be named on the failure
  // answer either; it is left out rather than sent broken.
  if (valid_header_value(origin)) {
    response.headers.push_back({std::string(kAllowOrigin), std::string(origin)});
  }
  response.body = text_bytes(message);
  return response;
}

const std::string* AssetResponse::header(std::string_view name) const {
  for (const Header& h : headers) {
    if (h.name == name) return &h.value;
  }
  return nullptr;
}

std::string_view request_path(std::string_view uri, std::string_view origin) {
  uri = uri.substr(0, uri.find_first_of("?#"));
  if (!uri.starts_with(origin)) return {};
  const std::string_view rest = uri.substr(origin.size());
  // "ostrel://localhostX/" only shares a prefix with the origin.
  if (!rest.empty() && rest.front() != '/') return {};
  return rest;
}

AssetResponse make_asset_response(const assets::AssetStore& store, std::string_view origin,
                                  const Request& request) {
  const std::string_view path = request_path(request.uri, origin);
  if (!valid_header_value(origin)) {
    return failure_answer(origin, "invalid value for header " + std::string(kAllowOrigin));
  }

  AssetResponse response;
  response.status = 200;
  response.headers.push_back({std::string(kAllowOrigin), std::string(origin)});

  ResolveResult resolved = resolve_asset(store, path);
  if (auto* failure = std::get_if<ResolveFailure>(&resolved)) {
    return failure_answer(origin, failure->message);
  }
  auto& asset = std::get<ResolvedAsset>(resolved);
  if (!valid_header_value(asset.mime_type)) {
    return failure_answer(origin, "invalid value for header " + std::string(kContentType));
  }
  response.headers.push_back({std::string(kContentType), std::move(asset.mime_type)});
  if (asset.policy_header) {
    if (!valid_header_value(*asset.policy_header)) {
      return failure_answer(origin, "invalid value for header " + std::string(kSecurityPolicy));
    }
    response.headers.push_back({std::string(kSecurityPolicy), std::move(*asset.policy_header)});
  }
  response.body = std::move(asset.bytes);
  return response;
}

std::variant<AssetResponse, StreamedAnswer> start_streamed_answer(const assets::AssetStore& store,
                                                                  std::string_view origin,
                                                                  const Request& request,
                                                                  const StreamSource& source,
                                                                  std::size_t first_bytes) {
  const std::size_t length = source.entry->decoded_size;
  assets::StreamDecoder decoder(source.entry->data);
  assets::Bytes first(std::min(std::max(first_bytes, assets::kSniffWindow), length));
  const auto step = decoder.decode_some(first);
  const std::string mime(assets::guess_mime_type(first, source.looked_up));
  if (step.status == assets::StreamDecoder::Status::failed || step.written != first.size() ||
      !valid_header_value(origin) || !valid_header_value(mime)) {
    // Not what the build recorded, or nothing to stream: the whole answer
    // says what is to be said.
    return make_asset_response(store, origin, request);
  }

  AssetResponse head;
  head.status = 200;
  head.headers.push_back({std::string(kAllowOrigin), std::string(origin)});
  head.headers.push_back({std::string(kContentType), mime});
  if (step.status == assets::StreamDecoder::Status::done) {
    head.body = std::move(first);
    return head;
  }
  // A label that a later byte could still change is chosen from the whole
  // file.
  if (!assets::sniff_settled(first)) return make_asset_response(store, origin, request);
  head.body = std::move(first);
  return StreamedAnswer{std::move(head), std::move(decoder), length};
}

void answer_asset_request(const assets::AssetStore& store, std::string_view origin,
                          const Request& request, Responder& responder) {
  responder.respond(make_asset_response(store, origin, request));
}

}  // namespace ostrel::serve
