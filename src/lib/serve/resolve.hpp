// Turning a request path into a stored file: key normalisation, the fallback
// order of keys and the file's MIME type.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "assets/asset_table.hpp"

namespace ostrel::serve {

struct ResolvedAsset {
  assets::Bytes bytes;
  std::string mime_type;
  // A Content-Security-Policy value; only with a configured policy, and this
  // application configures none.
  std::optional<std::string> policy_header;
};

struct ResolveFailure {
  std::string message;
};

using ResolveResult = std::variant<ResolvedAsset, ResolveFailure>;

// "%" + two hex digits becomes that byte, any other "%" stays; then the bytes
// are read as UTF-8 with each invalid sequence replaced by U+FFFD.
[[nodiscard]] std::string percent_decode(std::string_view text);

// `text` with every invalid UTF-8 sequence replaced by U+FFFD; valid UTF-8
// comes back unchanged.
[[nodiscard]] std::string sanitize_utf8(std::string_view text);

// The lookup key for `path`: segments split at "/" and "\", empty and "."
// segments dropped, ".." kept as it is, each joined after a "/". No segment is
// a drive prefix on this platform: "C:x" is an ordinary name.
[[nodiscard]] std::string make_asset_key(std::string_view path);

// The path after the query and fragment were cut: tries the path, then with
// ".html", then with "/index.html", then "/index.html".
[[nodiscard]] ResolveResult resolve_asset(const assets::AssetStore& store, std::string_view path);

// The path as looked up: its one trailing "/" dropped, percent-decoded, its
// leading "/" dropped; "index.html" for nothing.
[[nodiscard]] std::string looked_up_path(std::string_view path);

// A stored file large enough to be answered a piece at a time.
struct StreamSource {
  const assets::AssetEntry* entry = nullptr;
  std::string looked_up;  // labels the answer, as in resolve_asset
};

// The file that resolve_asset would answer `path` with, when it can be
// decoded while it is handed on: not a document (documents are checked as
// text whole), its decoded size recorded by the build (whose streams were
// checked to decode) and at least `min_size`. Nothing otherwise; the answer
// is then resolve_asset's.
[[nodiscard]] std::optional<StreamSource> find_stream_source(const assets::AssetStore& store,
                                                             std::string_view path,
                                                             std::size_t min_size);

}  // namespace ostrel::serve
