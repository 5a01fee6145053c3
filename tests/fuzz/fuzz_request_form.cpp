// What the web view hands over for one request, arbitrary: it is either read
// into a request that keeps the readable forms, or refused (the shell's 400);
// nothing crashes.
#include <string>

#include "fuzz_support.hpp"
#include "request_form.hpp"

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
  ostrel::fuzz::make_glib_warnings_fatal();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace ostrel;
  const auto parts = fuzz::split_input(data, size, 2);
  // The web view gives C strings: each part up to its first NUL, and an
  // empty first part stands for an address it could not give.
  std::vector<std::string> texts;
  texts.reserve(parts.size());
  for (const auto part : parts) texts.emplace_back(part.substr(0, part.find('\0')));

  platform::RawRequest raw;
  raw.uri = texts[0].empty() ? nullptr : texts[0].c_str();
  raw.method = texts[1].empty() ? nullptr : texts[1].c_str();
  for (std::size_t i = 2; i + 1 < texts.size(); i += 2) {
    raw.headers.emplace_back(texts[i].c_str(), texts[i + 1].c_str());
  }

  const auto request = platform::read_request(raw);
  if (!request) return 0;
  fuzz::require(raw.uri != nullptr && request->uri == raw.uri);
  fuzz::require(platform::readable_uri(request->uri));
  fuzz::require(platform::http_token(request->method));
  fuzz::require(raw.method != nullptr || request->method == "GET");
  fuzz::require(request->headers.size() == raw.headers.size());
  for (const auto& [name, value] : request->headers) {
    fuzz::require(platform::http_token(name));
    fuzz::require(platform::readable_header_value(value));
  }
  return 0;
}
