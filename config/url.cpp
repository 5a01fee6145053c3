#include "url.hpp"

#include <glib.h>

#include <memory>

namespace ostrel::config {
namespace {

struct UriUnref {
  void operator()(GUri* uri) const noexcept { g_uri_unref(uri); }
};
struct ErrorFree {
  void operator()(GError* error) const noexcept { g_error_free(error); }
};
struct GFree {
  void operator()(char* text) const noexcept { g_free(text); }
};

std::string text_or_empty(const char* s) { return s != nullptr ? std::string(s) : std::string(); }

}  // namespace

ParseResult<Url> parse_url(std::string_view text) {
  // GLib wants a terminated string; an embedded NUL would silently cut the
  // text short, so it is refused here instead.
  const std::string terminated(text);
  if (terminated.find('\0') != std::string::npos) {
    return ParseResult<Url>::failure("URL contains a NUL byte");
  }
  GError* raw_error = nullptr;
  std::unique_ptr<GUri, UriUnref> uri(
      g_uri_parse(terminated.c_str(), G_URI_FLAGS_ENCODED, &raw_error));
  std::unique_ptr<GError, ErrorFree> error(raw_error);
  if (!uri) {
    return ParseResult<Url>::failure(error ? error->message : "the URL could not be parsed");
  }

  // Removing dot segments can leave a path that begins with "//" on a URL
  // without a host ("ostrel:/.//x" gives "//x"). Written back, it would read
  // as a host, so GLib refuses to write it with a critical warning; such an
  // address has no form of its own and is refused here instead.
  const char* path = g_uri_get_path(uri.get());
  if (g_uri_get_host(uri.get()) == nullptr && path != nullptr && path[0] == '/' && path[1] == '/') {
    return ParseResult<Url>::failure("URL without a host has a path that begins with \"//\"");
  }

  Url url;
  url.scheme = text_or_empty(g_uri_get_scheme(uri.get()));
  url.host = text_or_empty(g_uri_get_host(uri.get()));
  if (const int port = g_uri_get_port(uri.get()); port != -1) url.port = port;
  url.path = text_or_empty(g_uri_get_path(uri.get()));
  url.query = text_or_empty(g_uri_get_query(uri.get()));
  url.fragment = text_or_empty(g_uri_get_fragment(uri.get()));
  const std::unique_ptr<char, GFree> written(g_uri_to_string(uri.get()));
  url.text = text_or_empty(written.get());
  return ParseResult<Url>::success(std::move(url));
}

}  // namespace ostrel::config
