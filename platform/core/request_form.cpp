/*
 * Checks each part the web view hands over for one request and puts them into an OriginRequest
 * only when all of them pass. read_request applies readable_uri to the address, http_token to the
 * method and to each header name, and readable_header_value to each header value. The first part
 * that is null or fails makes the whole request unreadable.
 */
#include "request_form.hpp"

#include <algorithm>
#include <cstddef>

#include "text/utf8.hpp"

namespace ostrel::platform {
namespace {

bool scheme_char(char c, bool first) {
  const bool alpha = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
  // The first character of a scheme must be a letter; later ones may also be digits, '+', '-' or
  // '.', so "a+b.c:x" passes and "1a:x" does not.
  if (first) return alpha;
  return alpha || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
}

}  // namespace

bool readable_uri(std::string_view uri) {
  const auto colon = uri.find(':');
  if (colon == std::string_view::npos || colon == 0) return false;
  for (std::size_t i = 0; i < colon; ++i) {
    if (!scheme_char(uri[i], i == 0)) return false;
  }
  const bool bad_char = std::any_of(uri.begin(), uri.end(), [](char c) {
    const auto u = static_cast<unsigned char>(c);
    // Blanks, control bytes and DEL anywhere in the address fail it, so "a: b" is refused.
    return u <= 0x20 || u == 0x7f;
  });
  return !bad_char && text::is_valid_utf8(uri, text::Nul::rejected);
}

bool http_token(std::string_view text) {
  static constexpr std::string_view kSeparators = "()<>@,;:\\\"/[]?={} \t";
  if (text.empty()) return false;
  return std::all_of(text.begin(), text.end(), [](char c) {
    const auto u = static_cast<unsigned char>(c);
    return u > 0x20 && u < 0x7f && kSeparators.find(c) == std::string_view::npos;
  });
}

bool readable_header_value(std::string_view text) {
  const bool bad_char = std::any_of(text.begin(), text.end(),
                                    [](char c) { return c == '\0' || c == '\r' || c == '\n'; });
  return !bad_char && text::is_valid_utf8(text, text::Nul::rejected);
}

std::optional<OriginRequest> read_request(const RawRequest& raw) {
  if (raw.uri == nullptr || !readable_uri(raw.uri)) return std::nullopt;
  // A web view that gives no method has sent a plain GET.
  const std::string_view method = raw.method == nullptr ? "GET" : raw.method;
  if (!http_token(method)) return std::nullopt;

  OriginRequest request;
  request.uri = raw.uri;
  request.method = method;
  request.headers.reserve(raw.headers.size());
  for (const auto& [name, value] : raw.headers) {
    // One unreadable header refuses the whole request; the header is not simply dropped.
    if (name == nullptr || value == nullptr) return std::nullopt;
    if (!http_token(name) || !readable_header_value(value)) return std::nullopt;
    request.headers.push_back({name, value});
  }
  return request;
}

}  // namespace ostrel::platform
