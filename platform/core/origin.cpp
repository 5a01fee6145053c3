/*
 * Builds the fixed origin text and, from it, the address a window opens.
 */
#include "origin.hpp"

namespace ostrel::platform {

std::string origin_text(std::string_view scheme, std::string_view host) {
  std::string text;
  text.reserve(scheme.size() + 3 + host.size());
  text.append(scheme).append("://").append(host);
  return text;
}

std::string start_uri(std::string_view origin, std::string_view start_address) {
  // An address with a scheme of its own is opened as it is.
  const auto colon = start_address.find(':');
  if (colon != std::string_view::npos && colon < start_address.find('/')) {
    return std::string(start_address);
  }
  std::string uri(origin);
  uri.push_back('/');
  if (start_address != "index.html") {
    while (start_address.starts_with('/')) start_address.remove_prefix(1);
    uri.append(start_address);
  }
  return uri;
}

std::string_view application_origin() {
  static const std::string origin = origin_text(kOriginScheme, kOriginHost);
  return origin;
}

}  // namespace ostrel::platform
