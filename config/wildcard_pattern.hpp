#pragma once

#include <glib.h>

#include <memory>
#include <string>
#include <string_view>

#include "parse_result.hpp"

namespace ostrel::config {

// A compiled wildcard pattern ("*" any run of characters, "?" one character),
// matched case-sensitively against a whole UTF-8 text. Copies share nothing.
class WildcardPattern {
 public:
  // Fails, with a description, on text that is not valid UTF-8 or holds a NUL.
  static ParseResult<WildcardPattern> compile(std::string_view text);

  WildcardPattern(const WildcardPattern& other);
  WildcardPattern& operator=(const WildcardPattern& other);
  WildcardPattern(WildcardPattern&&) noexcept = default;
  WildcardPattern& operator=(WildcardPattern&&) noexcept = default;
  ~WildcardPattern() = default;

  // Text that is not valid UTF-8 matches no pattern.
  bool matches(std::string_view text) const;
  const std::string& text() const noexcept { return text_; }

 private:
  struct SpecFree {
    void operator()(GPatternSpec* spec) const noexcept { g_pattern_spec_free(spec); }
  };
  WildcardPattern(std::string text, std::unique_ptr<GPatternSpec, SpecFree> spec)
      : text_(std::move(text)), spec_(std::move(spec)) {}

  std::string text_;
  std::unique_ptr<GPatternSpec, SpecFree> spec_;
};

}  // namespace ostrel::config
