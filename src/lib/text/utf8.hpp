// UTF-8 and UTF-16, written once for every layer of the host.
//
// Well-formed means what Unicode says: every character in its shortest
// form, no surrogate half encoded on its own, nothing above U+10FFFF. Which
// bytes a layer refuses beyond that (a NUL, say) is its own rule, asked for
// by name. Nothing here depends on the system's conversions, so a stray byte
// or a lone surrogate comes out the same on every system the host runs on:
// the exact conversions refuse it, the lossy ones put U+FFFD in its place,
// one for each code unit that starts no well-formed sequence.
//
// The UTF-16 side takes char16_t, or wchar_t where it is 16 bits wide (on
// Windows, where the system's wide strings are UTF-16).
#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace ostrel::text {

inline constexpr char32_t kReplacement = 0xFFFD;
inline constexpr char32_t kLastCodePoint = 0x10FFFF;

template <typename Unit>
concept Utf16Unit = std::same_as<Unit, char16_t> ||
    (std::same_as<Unit, wchar_t> && sizeof(wchar_t) == sizeof(char16_t));

constexpr bool is_surrogate(char32_t code) noexcept { return code >= 0xD800 && code <= 0xDFFF; }

// A character that UTF-8 and UTF-16 can both hold.
constexpr bool is_scalar_value(char32_t code) noexcept {
  return code <= kLastCodePoint && !is_surrogate(code);
}

// One character read from a text: its code point and the code units it
// takes. A length of 0 says no well-formed sequence starts there.
struct CodePoint {
  char32_t code = 0;
  std::size_t length = 0;

  friend constexpr bool operator==(const CodePoint&, const CodePoint&) = default;
};

// The character whose UTF-8 starts at `at`; length 0 when the bytes there
// are cut short, overlong, a surrogate, above U+10FFFF, a continuation byte
// or a byte no character begins with, and when `at` is past the end.
constexpr CodePoint decode_utf8(std::string_view text, std::size_t at = 0) noexcept {
  if (at >= text.size()) return {};
  const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(text[at + i]); };
  const auto follows = [&](std::size_t count) {
    if (text.size() - at <= count) return false;
    for (std::size_t i = 1; i <= count; ++i) {
      if ((byte(i) & 0xC0) != 0x80) return false;
    }
    return true;
  };
  const auto tail = [&](std::size_t i) { return char32_t{byte(i)} & 0x3F; };
  const std::uint8_t lead = byte(0);
  if (lead < 0x80) return {lead, 1};
  // C0 and C1 could only begin an overlong form of ASCII.
  if (lead >= 0xC2 && lead <= 0xDF && follows(1)) {
    return {((char32_t{lead} & 0x1F) << 6) | tail(1), 2};
  }
  if (lead >= 0xE0 && lead <= 0xEF && follows(2)) {
    const char32_t code = ((char32_t{lead} & 0x0F) << 12) | (tail(1) << 6) | tail(2);
    if (code < 0x800 || is_surrogate(code)) return {};
    return {code, 3};
  }
  if (lead >= 0xF0 && lead <= 0xF4 && follows(3)) {
    const char32_t code =
        ((char32_t{lead} & 0x07) << 18) | (tail(1) << 12) | (tail(2) << 6) | tail(3);
    if (code < 0x10000 || code > kLastCodePoint) return {};
    return {code, 4};
  }
  return {};
}

// Whether U+0000 counts as a character of the text. Unicode says it does;
// text that goes on to a C string or a header line has to refuse it.
enum class Nul { accepted, rejected };

// The length of the longest start of `text` made of well-formed characters
// (NUL among them only when accepted); text.size() when all of it is.
constexpr std::size_t utf8_valid_prefix(std::string_view text, Nul nul = Nul::accepted) noexcept {
  std::size_t at = 0;
  while (at < text.size()) {
    const CodePoint next = decode_utf8(text, at);
    if (next.length == 0 || (next.code == 0 && nul == Nul::rejected)) return at;
    at += next.length;
  }
  return at;
}

constexpr bool is_valid_utf8(std::string_view text, Nul nul = Nul::accepted) noexcept {
  return utf8_valid_prefix(text, nul) == text.size();
}

// The byte count of the character that `lead` begins, in text already known
// to be well-formed (a continuation byte, which begins none, counts as 1).
constexpr std::size_t utf8_length_from_lead(char lead) noexcept {
  const auto u = static_cast<std::uint8_t>(lead);
  if (u < 0xC0) return 1;
  if (u < 0xE0) return 2;
  if (u < 0xF0) return 3;
  return 4;
}

// The character whose UTF-16 starts at `at`: a high surrogate pairs with a
// low one right after it; any other surrogate, and `at` past the end, give
// length 0.
template <Utf16Unit Unit>
constexpr CodePoint decode_utf16(std::basic_string_view<Unit> text, std::size_t at = 0) noexcept {
  if (at >= text.size()) return {};
  const auto unit = [&](std::size_t i) { return char32_t{static_cast<char16_t>(text[at + i])}; };
  const char32_t first = unit(0);
  if (!is_surrogate(first)) return {first, 1};
  if (first >= 0xDC00 || text.size() - at < 2) return {};
  const char32_t second = unit(1);
  if (second < 0xDC00 || second > 0xDFFF) return {};
  return {0x10000 + ((first - 0xD800) << 10) + (second - 0xDC00), 2};
}

// `code` in UTF-8 at the end of `out`; a code point no UTF holds (a
// surrogate, or above U+10FFFF) goes in as U+FFFD.
inline void append_utf8(std::string& out, char32_t code) {
  if (!is_scalar_value(code)) code = kReplacement;
  const auto put = [&](char32_t bits) { out.push_back(static_cast<char>(bits)); };
  if (code < 0x80) {
    put(code);
  } else if (code < 0x800) {
    put(0xC0 | (code >> 6));
    put(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    put(0xE0 | (code >> 12));
    put(0x80 | ((code >> 6) & 0x3F));
    put(0x80 | (code & 0x3F));
  } else {
    put(0xF0 | (code >> 18));
    put(0x80 | ((code >> 12) & 0x3F));
    put(0x80 | ((code >> 6) & 0x3F));
    put(0x80 | (code & 0x3F));
  }
}

// `code` in UTF-16 at the end of `out`, as append_utf8 does.
template <Utf16Unit Unit>
void append_utf16(std::basic_string<Unit>& out, char32_t code) {
  if (!is_scalar_value(code)) code = kReplacement;
  if (code < 0x10000) {
    out.push_back(static_cast<Unit>(code));
  } else {
    code -= 0x10000;
    out.push_back(static_cast<Unit>(0xD800 + (code >> 10)));
    out.push_back(static_cast<Unit>(0xDC00 + (code & 0x3FF)));
  }
}

namespace detail {

// Every character of `text` converted, each ill-formed unit replaced or,
// when not `lossy`, the conversion given up on.
template <typename Out, typename In, typename Decode, typename Append>
std::optional<Out> convert(In text, bool lossy, Decode decode, Append append) {
  Out out;
  out.reserve(text.size());
  std::size_t at = 0;
  while (at < text.size()) {
    const CodePoint next = decode(text, at);
    if (next.length == 0) {
      if (!lossy) return std::nullopt;
      append(out, kReplacement);
      ++at;
    } else {
      append(out, next.code);
      at += next.length;
    }
  }
  return out;
}

template <Utf16Unit Unit>
std::optional<std::string> utf16_to_utf8(std::basic_string_view<Unit> text, bool lossy) {
  return convert<std::string>(
      text, lossy, [](auto in, std::size_t at) { return decode_utf16(in, at); },
      [](std::string& out, char32_t code) { append_utf8(out, code); });
}

template <Utf16Unit Unit>
std::optional<std::basic_string<Unit>> utf8_to_utf16(std::string_view text, bool lossy) {
  return convert<std::basic_string<Unit>>(
      text, lossy, [](std::string_view in, std::size_t at) { return decode_utf8(in, at); },
      [](std::basic_string<Unit>& out, char32_t code) { append_utf16(out, code); });
}

}  // namespace detail

// UTF-16 to UTF-8, or nothing when `text` holds a lone surrogate.
template <Utf16Unit Unit>
std::optional<std::string> utf16_to_utf8_exact(std::basic_string_view<Unit> text) {
  return detail::utf16_to_utf8(text, false);
}

// UTF-16 to UTF-8, each lone surrogate standing as U+FFFD.
template <Utf16Unit Unit>
std::string utf16_to_utf8_lossy(std::basic_string_view<Unit> text) {
  return *detail::utf16_to_utf8(text, true);
}

// UTF-8 to UTF-16, or nothing when `text` is not well-formed throughout.
// NUL is a character like any other here.
template <Utf16Unit Unit = char16_t>
std::optional<std::basic_string<Unit>> utf8_to_utf16_exact(std::string_view text) {
  return detail::utf8_to_utf16<Unit>(text, false);
}

// UTF-8 to UTF-16, each byte that is not part of a well-formed sequence
// standing as U+FFFD.
template <Utf16Unit Unit = char16_t>
std::basic_string<Unit> utf8_to_utf16_lossy(std::string_view text) {
  return *detail::utf8_to_utf16<Unit>(text, true);
}

}  // namespace ostrel::text
