#include "url.hpp"

#include <algorithm>
#include <optional>

#include "text_bytes.hpp"

namespace ostrel::config {
namespace {

// The generic syntax: scheme ":" ["//" [userinfo "@"] host [":" port]] path
// ["?" query] ["#" fragment]. Parts keep their percent-escapes, in one form:
// an escape of a letter, digit, "-", ".", "_" or "~" becomes that character,
// any other keeps upper-case hex digits, and a byte that may not stand in a
// URL as it is (a control, a blank, DEL or a byte of a multi-byte character)
// is escaped. The host is the exception: it is decoded, since it names a
// machine rather than a resource.

using Failure = std::string;

constexpr char kHexDigits[] = "0123456789ABCDEF";

constexpr bool is_alpha(char c) noexcept {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
constexpr bool is_digit(char c) noexcept { return c >= '0' && c <= '9'; }

constexpr int hex_value(char c) noexcept {
  if (is_digit(c)) return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

constexpr bool is_unreserved(char c) noexcept {
  return is_alpha(c) || is_digit(c) || c == '-' || c == '.' || c == '_' || c == '~';
}

// A printable ASCII character other than the blank.
constexpr bool is_graphic(char c) noexcept {
  const auto u = static_cast<unsigned char>(c);
  return u > 0x20 && u < 0x7f;
}

// The byte that the escape beginning at `text[at]` ("%" and two hex
// digits) stands for, or nothing when the "%" is not followed by them.
std::optional<char> escaped_byte(std::string_view text, std::size_t at) {
  if (at + 2 >= text.size()) return std::nullopt;
  const int high = hex_value(text[at + 1]);
  const int low = hex_value(text[at + 2]);
  if (high < 0 || low < 0) return std::nullopt;
  return static_cast<char>(high * 16 + low);
}

std::string bad_escape(std::string_view part) {
  return "URL has a \"%\" that is not followed by two hexadecimal digits in its " +
         std::string(part);
}

void append_escape(std::string& out, char c) {
  const auto u = static_cast<unsigned char>(c);
  out += '%';
  out += kHexDigits[u >> 4];
  out += kHexDigits[u & 0x0f];
}

// The part in the one form described above, or a failure naming `part`.
std::optional<Failure> normalise(std::string_view text, std::string_view part, std::string& out) {
  out.clear();
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '%') {
      const auto byte = escaped_byte(text, i);
      if (!byte) return bad_escape(part);
      if (is_unreserved(*byte)) {
        out += *byte;
      } else {
        append_escape(out, *byte);
      }
      i += 2;
    } else if (!is_graphic(c)) {
      append_escape(out, c);
    } else {
      out += c;
    }
  }
  return std::nullopt;
}

// Every escape replaced by its byte.
std::optional<Failure> decode(std::string_view text, std::string_view part, std::string& out) {
  out.clear();
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out += text[i];
      continue;
    }
    const auto byte = escaped_byte(text, i);
    if (!byte) return bad_escape(part);
    out += *byte;
    i += 2;
  }
  return std::nullopt;
}

// Four decimal numbers 0..255 joined by dots, none with a leading zero.
bool is_ipv4_address(std::string_view text) {
  std::size_t at = 0;
  for (int number = 0; number < 4; ++number) {
    if (number > 0) {
      if (at >= text.size() || text[at] != '.') return false;
      ++at;
    }
    const std::size_t start = at;
    int value = 0;
    while (at < text.size() && is_digit(text[at]) && at - start < 3) {
      value = value * 10 + (text[at] - '0');
      ++at;
    }
    const std::size_t digits = at - start;
    if (digits == 0 || value > 255 || (digits > 1 && text[start] == '0')) return false;
    if (at < text.size() && is_digit(text[at])) return false;  // a fourth digit
  }
  return at == text.size();
}

// Up to eight groups of one to four hex digits joined by colons, one run of
// groups left out as "::", the last two groups perhaps written as an IPv4
// address; then, unless the address ends in IPv4 form or in "::", perhaps
// "%" and a non-empty zone. The "::" counts as one group of the eight. These
// are the libraries' rules under the Linux web view, odd corners included,
// so that both builds read an address alike.
bool is_ipv6_address(std::string_view text) {
  std::size_t at = 0;
  int groups = 0;
  bool compressed = false;
  // A lone ":" passes, as "::" does; ":" before anything else does not.
  if (text == ":") return true;
  if (text.starts_with("::")) {
    compressed = true;
    groups = 1;
    at = 2;
    if (at == text.size()) return true;
  }
  while (true) {
    // A group must begin here.
    const std::size_t start = at;
    while (at < text.size() && hex_value(text[at]) >= 0) ++at;
    if (at < text.size() && text[at] == '.') {
      if (groups > 6 || (groups < 6 && !compressed)) return false;
      return is_ipv4_address(text.substr(start));
    }
    if (at == start || at - start > 4) return false;
    ++groups;
    if (at == text.size() || text[at] == '%') break;
    if (groups == 8 || text[at] != ':') return false;
    ++at;
    if (at < text.size() && text[at] == ':' && !compressed) {
      compressed = true;
      ++groups;
      ++at;
      if (at == text.size()) break;
      if (groups == 8) return false;
    }
  }
  const bool zone_ok = at == text.size() || at + 1 < text.size();
  return zone_ok && (groups == 8 || compressed);
}

// An IPv6 address, zone and all, when the text has a colon; otherwise an
// IPv4 address. A host is written back in brackets exactly when it passes.
bool is_ip_address(std::string_view text) {
  return text.find(':') != std::string_view::npos ? is_ipv6_address(text) : is_ipv4_address(text);
}

// "[" IPv6 address ["%25" zone] "]": the address as written, and the zone
// decoded after a plain "%". A zone decoded to a NUL ends there.
std::optional<Failure> parse_ip_literal(std::string_view raw, std::string& host) {
  const Failure invalid = "URL host " + std::string(raw) + " is not a valid IPv6 address";
  if (raw.size() < 2 || raw.back() != ']') return invalid;
  const std::string_view inside = raw.substr(1, raw.size() - 2);
  const std::size_t percent = inside.find('%');
  const std::string_view address = inside.substr(0, percent);
  if (!is_ip_address(address) || address.find(':') == std::string_view::npos) return invalid;
  host = address;
  if (percent == std::string_view::npos) return std::nullopt;
  const std::string_view zone = inside.substr(percent);
  if (zone.size() < 4 || !zone.starts_with("%25")) return invalid;
  std::string decoded;
  if (decode(zone.substr(3), "IPv6 zone", decoded)) return invalid;
  host += '%';
  host += std::string_view(decoded).substr(0, decoded.find('\0'));
  return std::nullopt;
}

std::optional<Failure> parse_host(std::string_view raw, std::string& host) {
  if (raw.starts_with('[')) return parse_ip_literal(raw, host);
  // An IP address written plainly is taken as it is; written with escapes
  // it is refused, so that no escape can make a name into an address.
  if (!raw.empty() && is_digit(raw.front()) && is_ip_address(raw)) {
    host = raw;
    return std::nullopt;
  }
  if (auto failure = decode(raw, "host", host)) return failure;
  if (!is_valid_utf8(host)) {
    return "URL host " + std::string(raw) + " is not valid UTF-8, or holds a NUL, once decoded";
  }
  if (is_ip_address(host)) {
    return "URL host " + std::string(raw) + " is an IP address written with percent-escapes";
  }
  // A name outside ASCII would first have to be turned into its ASCII
  // ("xn--") form, which needs the Unicode tables for case and
  // normalisation; a web view hands over such names already in that form, so
  // anything else is not an address this program is given.
  for (const char c : host) {
    if (static_cast<unsigned char>(c) >= 0x80) {
      return "URL host " + std::string(raw) +
             " has characters outside ASCII; only ASCII host names are accepted";
    }
  }
  return std::nullopt;
}

std::optional<Failure> parse_port(std::string_view digits, std::optional<int>& port) {
  long value = 0;
  for (const char c : digits) {
    if (!is_digit(c)) return "URL port " + std::string(digits) + " is not a number";
    value = value * 10 + (c - '0');
    if (value > 65535) return "URL port " + std::string(digits) + " is out of range (0 to 65535)";
  }
  port = static_cast<int>(value);
  return std::nullopt;
}

// Removes "." and ".." segments the way a reference is resolved: "." goes,
// ".." takes the segment before it along, and neither climbs above the root.
std::string without_dot_segments(std::string_view input) {
  std::string output;
  output.reserve(input.size());
  const auto drop_last_segment = [&output] {
    const std::size_t slash = output.rfind('/');
    output.erase(slash == std::string::npos ? 0 : slash);
  };
  while (!input.empty()) {
    if (input.starts_with("../")) {
      input.remove_prefix(3);
    } else if (input.starts_with("./")) {
      input.remove_prefix(2);
    } else if (input.starts_with("/./")) {
      input.remove_prefix(2);
    } else if (input == "/.") {
      input = "/";
    } else if (input.starts_with("/../")) {
      input.remove_prefix(3);
      drop_last_segment();
    } else if (input == "/..") {
      input = "/";
      drop_last_segment();
    } else if (input == "." || input == "..") {
      input = {};
    } else {
      const std::size_t end = input.find('/', 1);
      const std::size_t length = end == std::string_view::npos ? input.size() : end;
      output += input.substr(0, length);
      input.remove_prefix(length);
    }
  }
  return output;
}

struct Parts {
  std::string scheme;
  std::optional<std::string> userinfo;
  std::optional<std::string> host;
  std::optional<int> port;
  std::string path;
  std::optional<std::string> query;
  std::optional<std::string> fragment;
};

std::optional<Failure> parse_authority(std::string_view authority, Parts& parts) {
  if (const std::size_t at = authority.find('@'); at != std::string_view::npos) {
    parts.userinfo.emplace();
    if (auto failure = normalise(authority.substr(0, at), "user information", *parts.userinfo)) {
      return failure;
    }
    authority.remove_prefix(at + 1);
  }
  // A port follows the host's first ":", or, for a bracketed host, the ":"
  // right after its first "]". An empty port is no port.
  std::size_t colon = std::string_view::npos;
  if (authority.starts_with('[')) {
    const std::size_t close = authority.find(']');
    if (close != std::string_view::npos && close + 1 < authority.size() &&
        authority[close + 1] == ':') {
      colon = close + 1;
    }
  } else {
    colon = authority.find(':');
  }
  if (colon != std::string_view::npos && colon + 1 < authority.size()) {
    if (auto failure = parse_port(authority.substr(colon + 1), parts.port)) return failure;
  }
  parts.host.emplace();
  return parse_host(authority.substr(0, colon), *parts.host);
}

std::optional<Failure> split(std::string_view text, Parts& parts) {
  std::size_t scheme_end = 0;
  while (scheme_end < text.size() &&
         (is_alpha(text[scheme_end]) ||
          (scheme_end > 0 && (is_digit(text[scheme_end]) || text[scheme_end] == '+' ||
                              text[scheme_end] == '-' || text[scheme_end] == '.')))) {
    ++scheme_end;
  }
  if (scheme_end == 0 || scheme_end == text.size() || text[scheme_end] != ':') {
    return Failure("URL has no scheme, so it is not absolute");
  }
  parts.scheme = ascii_lowered(text.substr(0, scheme_end));
  std::string_view rest = text.substr(scheme_end + 1);

  if (rest.starts_with("//")) {
    rest.remove_prefix(2);
    const std::size_t end = std::min(rest.find_first_of("/?#"), rest.size());
    if (auto failure = parse_authority(rest.substr(0, end), parts)) return failure;
    rest.remove_prefix(end);
  }

  const std::size_t path_end = std::min(rest.find_first_of("?#"), rest.size());
  if (auto failure = normalise(rest.substr(0, path_end), "path", parts.path)) return failure;
  rest.remove_prefix(path_end);
  if (rest.starts_with('?')) {
    const std::size_t query_end = std::min(rest.find('#'), rest.size());
    parts.query.emplace();
    if (auto failure = normalise(rest.substr(1, query_end - 1), "query", *parts.query)) {
      return failure;
    }
    rest.remove_prefix(query_end);
  }
  if (rest.starts_with('#')) {
    parts.fragment.emplace();
    if (auto failure = normalise(rest.substr(1), "fragment", *parts.fragment)) return failure;
  }
  parts.path = without_dot_segments(parts.path);
  return std::nullopt;
}

std::string written(const Parts& parts) {
  std::string text = parts.scheme + ":";
  if (parts.host) {
    text += "//";
    if (parts.userinfo) text += *parts.userinfo + "@";
    const bool bracketed = parts.host->find(':') != std::string::npos && is_ip_address(*parts.host);
    text += bracketed ? "[" + *parts.host + "]" : *parts.host;
    if (parts.port) text += ":" + std::to_string(*parts.port);
  }
  text += parts.path;
  if (parts.query) text += "?" + *parts.query;
  if (parts.fragment) text += "#" + *parts.fragment;
  return text;
}

}  // namespace

ParseResult<Url> parse_url(std::string_view text) {
  if (text.find('\0') != std::string_view::npos) {
    return ParseResult<Url>::failure("URL contains a NUL byte");
  }
  Parts parts;
  if (auto failure = split(text, parts)) return ParseResult<Url>::failure(std::move(*failure));

  // Removing dot segments can leave a path that begins with "//" on a URL
  // without a host ("ostrel:/.//x" gives "//x"). Written back, it would read
  // as a host; such an address has no form of its own and is refused.
  if (!parts.host && parts.path.starts_with("//")) {
    return ParseResult<Url>::failure("URL without a host has a path that begins with \"//\"");
  }

  Url url;
  url.text = written(parts);
  url.scheme = std::move(parts.scheme);
  url.host = parts.host.value_or("");
  url.port = parts.port;
  url.path = std::move(parts.path);
  url.query = parts.query.value_or("");
  url.fragment = parts.fragment.value_or("");
  return ParseResult<Url>::success(std::move(url));
}

}  // namespace ostrel::config
