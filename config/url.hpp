#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "parse_result.hpp"

namespace ostrel::config {

// An absolute URL, kept as the parts the URL parser found, percent-encoding
// as written. Parts a URL does not have are empty; a port that is not given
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

// Parses an absolute URL with GLib's parser. On failure the description is
// the parser's own message.
ParseResult<Url> parse_url(std::string_view text);

}  // namespace ostrel::config
