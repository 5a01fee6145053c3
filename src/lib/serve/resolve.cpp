#include "serve/resolve.hpp"

#include <array>

#include "assets/content_type.hpp"

namespace ostrel::serve {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD
constexpr std::string_view kDocumentKey = "/index.html";

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool in(unsigned char c, unsigned char lo, unsigned char hi) { return c >= lo && c <= hi; }

// Length of the well-formed UTF-8 sequence at the start of `s`, or, when it is
// ill-formed, minus the length of its maximal subpart (at least one byte), so
// that each ill-formed subpart becomes one U+FFFD.
int utf8_sequence(std::string_view s) {
  const auto b0 = static_cast<unsigned char>(s[0]);
  if (b0 < 0x80) return 1;
  int need = 0;
  unsigned char lo = 0x80, hi = 0xBF;  // range of the second byte
  if (in(b0, 0xC2, 0xDF)) {
    need = 1;
  } else if (b0 == 0xE0) {
    need = 2, lo = 0xA0;
  } else if (in(b0, 0xE1, 0xEC) || in(b0, 0xEE, 0xEF)) {
    need = 2;
  } else if (b0 == 0xED) {
    need = 2, hi = 0x9F;
  } else if (b0 == 0xF0) {
    need = 3, lo = 0x90;
  } else if (in(b0, 0xF1, 0xF3)) {
    need = 3;
  } else if (b0 == 0xF4) {
    need = 3, hi = 0x8F;
  } else {
    return -1;
  }
  for (int i = 1; i <= need; ++i) {
    if (static_cast<std::size_t>(i) >= s.size()) return -i;
    const auto c = static_cast<unsigned char>(s[static_cast<std::size_t>(i)]);
    const bool ok = i == 1 ? in(c, lo, hi) : in(c, 0x80, 0xBF);
    if (!ok) return -i;
  }
  return need + 1;
}

}  // namespace

std::string sanitize_utf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  while (!text.empty()) {
    const int n = utf8_sequence(text);
    if (n > 0) {
      out.append(text.substr(0, static_cast<std::size_t>(n)));
      text.remove_prefix(static_cast<std::size_t>(n));
    } else {
      out.append(kReplacement);
      text.remove_prefix(static_cast<std::size_t>(-n));
    }
  }
  return out;
}

std::string percent_decode(std::string_view text) {
  std::string bytes;
  bytes.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && text.size() - i >= 3) {
      const int hi = hex_value(text[i + 1]);
      const int lo = hex_value(text[i + 2]);
      if (hi >= 0 && lo >= 0) {
        bytes.push_back(static_cast<char>(hi * 16 + lo));
        i += 2;
        continue;
      }
    }
    bytes.push_back(text[i]);
  }
  return sanitize_utf8(bytes);
}

std::string make_asset_key(std::string_view path) {
  std::string key;
  key.reserve(path.size() + 1);
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = path.find_first_of("/\\", start);
    if (end == std::string_view::npos) end = path.size();
    const std::string_view segment = path.substr(start, end - start);
    start = end + 1;
    if (segment.empty() || segment == ".") continue;
    // ".." is kept as it is: the key only ever names an entry of the table,
    // and no stored path holds a ".." segment, so it simply finds nothing.
    key.push_back('/');
    key.append(segment);
  }
  if (key.empty()) key = "/";
  return key;
}

namespace {

// The keys tried for a looked-up path, in order.
std::array<std::string, 4> candidate_keys(const std::string& looked_up) {
  return {
      make_asset_key(looked_up),
      make_asset_key(looked_up + ".html"),
      make_asset_key(looked_up + "/index.html"),
      std::string(kDocumentKey),
  };
}

}  // namespace

std::string looked_up_path(std::string_view path) {
  if (path.ends_with('/')) path.remove_suffix(1);
  std::string looked_up = percent_decode(path);
  if (looked_up.empty()) {
    looked_up = "index.html";
  } else if (looked_up.front() == '/') {
    looked_up.erase(0, 1);
  }
  return looked_up;
}

std::optional<StreamSource> find_stream_source(const assets::AssetStore& store,
                                               std::string_view path, std::size_t min_size) {
  std::string looked_up = looked_up_path(path);
  for (const std::string& key : candidate_keys(looked_up)) {
    const assets::AssetEntry* entry = store.find(key);
    if (entry == nullptr) continue;
    // Only the first stored key counts: it is the one resolve_asset answers
    // with, since a stream whose size the build recorded always decodes.
    if (key.ends_with(".html") || entry->decoded_size == assets::kUnknownSize ||
        entry->decoded_size < min_size) {
      return std::nullopt;
    }
    return StreamSource{entry, std::move(looked_up)};
  }
  return std::nullopt;
}

ResolveResult resolve_asset(const assets::AssetStore& store, std::string_view path) {
  const std::string looked_up = looked_up_path(path);
  for (const std::string& key : candidate_keys(looked_up)) {
    std::optional<assets::Bytes> bytes = store.read_asset(key);
    if (!bytes) continue;
    if (key.ends_with(".html")) {
      // The documents are answered as UTF-8 text: anything that is not valid
      // UTF-8 is replaced, valid text comes through as it was.
      const std::string_view text(reinterpret_cast<const char*>(bytes->data()), bytes->size());
      std::string clean = sanitize_utf8(text);
      if (clean != text) bytes->assign(clean.begin(), clean.end());
    }
    std::string mime(assets::guess_mime_type(*bytes, looked_up));
    return ResolvedAsset{std::move(*bytes), std::move(mime), std::nullopt};
  }
  return ResolveFailure{"asset not found: " + looked_up};
}

}  // namespace ostrel::serve
