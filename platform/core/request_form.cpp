#include "request_form.hpp"

#include <algorithm>
#include <cstddef>

namespace ostrel::platform {
namespace {

// Strict UTF-8: whole characters in their shortest form, no NUL, no
// surrogate half, nothing above U+10FFFF.
bool valid_utf8(std::string_view text) {
  std::size_t at = 0;
  while (at < text.size()) {
    const auto lead = static_cast<unsigned char>(text[at]);
    if (lead == 0) return false;
    if (lead < 0x80) {
      ++at;
      continue;
    }
    std::size_t length = 0;
    char32_t code = 0;
    char32_t smallest = 0;
    if ((lead & 0xE0) == 0xC0) {
      length = 2, code = lead & 0x1F, smallest = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
      length = 3, code = lead & 0x0F, smallest = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
      length = 4, code = lead & 0x07, smallest = 0x10000;
    } else {
      return false;  // a continuation byte, or a lead byte no character has
    }
    if (text.size() - at < length) return false;
    for (std::size_t k = 1; k < length; ++k) {
      const auto next = static_cast<unsigned char>(text[at + k]);
      if ((next & 0xC0) != 0x80) return false;
      code = (code << 6) | (next & 0x3F);
    }
    if (code < smallest || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
    at += length;
  }
  return true;
}

bool scheme_char(char c, bool first) {
  const bool alpha = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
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
    return u <= 0x20 || u == 0x7f;
  });
  return !bad_char && valid_utf8(uri);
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
  return !bad_char && valid_utf8(text);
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
    if (name == nullptr || value == nullptr) return std::nullopt;
    if (!http_token(name) || !readable_header_value(value)) return std::nullopt;
    request.headers.push_back({name, value});
  }
  return request;
}

}  // namespace ostrel::platform
