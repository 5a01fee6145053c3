// Byte-level text rules shared by the parsers of the application context:
// ASCII case, and which byte sequences they take for UTF-8.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "text/utf8.hpp"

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

// The UTF-8 rule of the context's parsers is GLib's, which the Linux web
// view reads addresses with: a NUL ends the valid text as a bad sequence
// does.
constexpr std::size_t utf8_valid_prefix(std::string_view text) noexcept {
  return text::utf8_valid_prefix(text, text::Nul::rejected);
}

constexpr bool is_valid_utf8(std::string_view text) noexcept {
  return text::is_valid_utf8(text, text::Nul::rejected);
}

using text::utf8_length_from_lead;

}  // namespace ostrel::config
