#include "wildcard_pattern.hpp"

#include <optional>

#include "text_bytes.hpp"

namespace ostrel::config {

ParseResult<WildcardPattern> WildcardPattern::compile(std::string_view text) {
  const std::size_t valid = utf8_valid_prefix(text);
  if (valid != text.size()) {
    const bool nul = text[valid] == '\0';
    return ParseResult<WildcardPattern>::failure(
        "wildcard pattern is not valid UTF-8: " + std::string(nul ? "NUL byte" : "bad sequence") +
        " at byte " + std::to_string(valid));
  }
  return ParseResult<WildcardPattern>::success(WildcardPattern(std::string(text)));
}

bool WildcardPattern::matches(std::string_view text) const {
  if (!is_valid_utf8(text)) return false;
  const std::string_view pattern = text_;
  // Both are valid UTF-8, so a literal character of the pattern matches byte
  // for byte, and both positions stay on character boundaries; only "?"
  // needs to know how long the text's character is. On a mismatch the last
  // "*" seen takes one more character and matching resumes after it: an
  // earlier "*" never needs to take more, since the last one can absorb
  // whatever it would have.
  std::size_t p = 0;
  std::size_t t = 0;
  std::optional<std::size_t> star_pattern;  // just after the last "*"
  std::size_t star_text = 0;                // where that "*"'s run ends
  while (t < text.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      star_pattern = ++p;
      star_text = t;
    } else if (p < pattern.size() && pattern[p] == '?') {
      ++p;
      t += utf8_length_from_lead(text[t]);
    } else if (p < pattern.size() && pattern[p] == text[t]) {
      ++p;
      ++t;
    } else if (star_pattern) {
      star_text += utf8_length_from_lead(text[star_text]);
      t = star_text;
      p = *star_pattern;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

}  // namespace ostrel::config
