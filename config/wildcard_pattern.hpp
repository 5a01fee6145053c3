#pragma once

#include <string>
#include <string_view>

#include "parse_result.hpp"

namespace ostrel::config {

// A wildcard pattern ("*" any run of characters, "?" one character), matched
// case-sensitively against a whole UTF-8 text. Every other character, "\\"
// and "[" included, stands for itself.
class WildcardPattern {
 public:
  // Fails, with a description, on text that is not valid UTF-8 or holds a NUL.
  static ParseResult<WildcardPattern> compile(std::string_view text);

  // Text that is not valid UTF-8, or holds a NUL, matches no pattern.
  bool matches(std::string_view text) const;
  const std::string& text() const noexcept { return text_; }

 private:
  explicit WildcardPattern(std::string text) : text_(std::move(text)) {}

  std::string text_;
};

}  // namespace ostrel::config
