#include "wildcard_pattern.hpp"

namespace ostrel::config {
namespace {

// GLib's matcher reads its input as NUL-terminated UTF-8 and must not be
// given anything else.
bool is_clean_utf8(std::string_view text, std::size_t* bad_at) {
  const char* end = nullptr;
  const bool valid = g_utf8_validate(text.data(), static_cast<gssize>(text.size()), &end) != 0;
  if (!valid && bad_at != nullptr) *bad_at = static_cast<std::size_t>(end - text.data());
  return valid;
}

}  // namespace

ParseResult<WildcardPattern> WildcardPattern::compile(std::string_view text) {
  std::size_t bad_at = 0;
  if (!is_clean_utf8(text, &bad_at)) {
    // g_utf8_validate stops at an embedded NUL as well as at a bad sequence.
    const bool nul = bad_at < text.size() && text[bad_at] == '\0';
    return ParseResult<WildcardPattern>::failure(
        "wildcard pattern is not valid UTF-8: " + std::string(nul ? "NUL byte" : "bad sequence") +
        " at byte " + std::to_string(bad_at));
  }
  std::string owned(text);
  std::unique_ptr<GPatternSpec, SpecFree> spec(g_pattern_spec_new(owned.c_str()));
  if (!spec) return ParseResult<WildcardPattern>::failure("wildcard pattern could not be compiled");
  return ParseResult<WildcardPattern>::success(WildcardPattern(std::move(owned), std::move(spec)));
}

WildcardPattern::WildcardPattern(const WildcardPattern& other)
    : text_(other.text_), spec_(other.spec_ ? g_pattern_spec_copy(other.spec_.get()) : nullptr) {}

WildcardPattern& WildcardPattern::operator=(const WildcardPattern& other) {
  if (this != &other) *this = WildcardPattern(other);
  return *this;
}

bool WildcardPattern::matches(std::string_view text) const {
  // A moved-from pattern matches nothing.
  if (!spec_ || !is_clean_utf8(text, nullptr)) return false;
  const std::string terminated(text);
  return g_pattern_spec_match_string(spec_.get(), terminated.c_str()) != 0;
}

}  // namespace ostrel::config
