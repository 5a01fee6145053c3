// The Content-Type of an answered file: from its leading bytes when they carry
// a known signature, otherwise from the extension of the requested path.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace ostrel::assets {

enum class SignatureKind : std::uint8_t {
  application,
  book,
  image,
  video,
  audio,
  font,
  document,
  archive,
  text,
};

// One row of the content sniffer's table.
struct ContentSignature {
  std::string_view mime;
  std::string_view extension;
  bool (*matches)(std::span<const std::uint8_t> bytes);
  SignatureKind kind;
};

// The sniffer's rows in the order they are tried.
[[nodiscard]] std::span<const ContentSignature> content_signatures();

// The first row whose test accepts `bytes`, or nothing.
[[nodiscard]] std::optional<ContentSignature> sniff_content(std::span<const std::uint8_t> bytes);

// The MIME text for the extension of `path` (text after the last "."; the
// whole path without one), compared exactly; "text/html" when unknown.
[[nodiscard]] std::string_view mime_for_extension(std::string_view path);

// The signature's MIME text unless it is "text/plain" or the path ends in
// ".svg"; otherwise the extension's. Never fails.
[[nodiscard]] std::string_view guess_mime_type(std::span<const std::uint8_t> bytes,
                                               std::string_view path);

// The number of leading bytes that settles guess_mime_type for most files: no
// row looks further, except those noted at sniff_settled.
inline constexpr std::size_t kSniffWindow = 16384;

// True when every file that begins with `prefix` gets the MIME type that
// `prefix` alone gets: it holds kSniffWindow bytes, its leading white space
// (which the HTML row skips, however long) ends well inside it, and it is not
// a compound document (whose class id may lie anywhere in the file).
[[nodiscard]] bool sniff_settled(std::span<const std::uint8_t> prefix);

}  // namespace ostrel::assets
