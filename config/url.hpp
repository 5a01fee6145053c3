#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "parse_result.hpp"

namespace ostrel::config {

// An absolute URL, kept as the parts the URL parser found, percent-escapes
// in one form. Parts a URL does not have are empty; a port that is not given
// is absent.
struct Url {
  std::string scheme;  // lower case, as the parser normalises it
  std::string host;
  std::optional<int> port;
  std::string path;
  std::string query;
  std::string fragment;
  std::string text;  // the whole URL as the parser writes it back

  bool operator==(const Url&) const = default;
};

// Parses an absolute URL by the generic syntax, reading it the way the
// Linux web view's libraries do, so that both builds class a page alike.
// Escapes of letters, digits and "-._~" are decoded, other escapes get
// upper-case digits, bytes that may not stand as they are are escaped, dot
// segments are removed; the host is decoded, keeps its case, and must be
// ASCII. On failure the description says what was wrong.
ParseResult<Url> parse_url(std::string_view text);

}  // namespace ostrel::config
