// Turning what the web view hands over for one request into the request the
// host answers, or recognising that it cannot be read.
#pragma once

#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "ostrel/platform/shell.hpp"

namespace ostrel::platform {

// The parts of one request as the web view gives them; a null pointer is a
// part it could not give.
struct RawRequest {
  const char* uri = nullptr;
  const char* method = nullptr;
  std::vector<std::pair<const char*, const char*>> headers;
};

// The request, or nothing when the address, the method or a header cannot be
// read; the shell answers those itself with 400 "Bad Request".
[[nodiscard]] std::optional<OriginRequest> read_request(const RawRequest& raw);

// An absolute address with a scheme, in valid UTF-8, with no control
// character or blank in it.
[[nodiscard]] bool readable_uri(std::string_view uri);

// An HTTP token: the characters a method or header name may hold.
[[nodiscard]] bool http_token(std::string_view text);

// A header value without NUL, CR or LF, in valid UTF-8.
[[nodiscard]] bool readable_header_value(std::string_view text);

}  // namespace ostrel::platform
