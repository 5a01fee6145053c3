// Byte-level text rules shared by the parsers of the application context:
// ASCII case, and which byte sequences are well-formed UTF-8.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace ostrel::config {

// Only 'A'..'Z' change; every other byte, those of multi-byte UTF-8
// characters included, stays as it is.
constexpr char ascii_lower(char c) noexcept {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

inline std::string ascii_lowered(std::string_view text) {
  std::string lowered(text);
  for (char& c : lowered) c = ascii_lower(c);
  return lowered;
}

// Equal when the lengths agree and every byte pair agrees once ASCII letters
// are lower-cased. A NUL is a byte like any other.
constexpr bool ascii_equal_ignoring_case(std::string_view a, std::string_view b) noexcept {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (ascii_lower(a[i]) != ascii_lower(b[i])) return false;
  }
  return true;
}

// The length of the longest start of `text` made of whole UTF-8 characters,
// each in its shortest form, none of them NUL, a surrogate half or above
// U+10FFFF; text.size() when all of it is.
constexpr std::size_t utf8_valid_prefix(std::string_view text) noexcept {
  std::size_t at = 0;
  while (at < text.size()) {
    const auto lead = static_cast<unsigned char>(text[at]);
    if (lead == 0) return at;
    if (lead < 0x80) {
      ++at;
      continue;
    }
    std::size_t length = 0;
    char32_t code = 0;
    char32_t smallest = 0;
    if ((lead & 0xE0) == 0xC0) {
      length = 2, code = lead & 0x1F, smallest = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
      length = 3, code = lead & 0x0F, smallest = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
      length = 4, code = lead & 0x07, smallest = 0x10000;
    } else {
      return at;  // a continuation byte, or a lead byte no character has
    }
    if (text.size() - at < length) return at;
    for (std::size_t k = 1; k < length; ++k) {
      const auto next = static_cast<unsigned char>(text[at + k]);
      if ((next & 0xC0) != 0x80) return at;
      code = (code << 6) | (next & 0x3F);
    }
    if (code < smallest || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return at;
    at += length;
  }
  return at;
}

constexpr bool is_valid_utf8(std::string_view text) noexcept {
  return utf8_valid_prefix(text) == text.size();
}

// The byte count of the character that `lead` begins, in text that is
// already known to be valid UTF-8.
constexpr std::size_t utf8_length_from_lead(char lead) noexcept {
  const auto u = static_cast<unsigned char>(lead);
  if (u < 0x80) return 1;
  if (u < 0xE0) return 2;
  if (u < 0xF0) return 3;
  return 4;
}

}  // namespace ostrel::config
