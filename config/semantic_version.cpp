/*
 * Parses semantic version text in three stages: it splits off build metadata at the first "+",
 * then a pre-release part at the first "-" of what remains, then reads major.minor.patch from the
 * rest. Each stage stops at the first fault and returns it as a ParseResult failure. The helpers
 * check numbers and identifiers and pass their descriptions up unchanged.
 */
#include "semantic_version.hpp"

#include <algorithm>
#include <charconv>

namespace ostrel::config {
namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

bool is_identifier_char(char c) {
  return is_digit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
}

bool all_digits(std::string_view s) { return std::all_of(s.begin(), s.end(), is_digit); }

// A numeric part: digits only, no leading zero unless it is "0", fits 64 bits.
ParseResult<std::uint64_t> parse_number(std::string_view s, std::string_view what) {
  if (s.empty())
    return ParseResult<std::uint64_t>::failure("empty " + std::string(what) + " number");
  if (!all_digits(s)) {
    return ParseResult<std::uint64_t>::failure("unexpected character in " + std::string(what) +
                                               " number \"" + std::string(s) + "\"");
  }
  // Only a multi-digit part is refused for a leading zero: "07" fails, while "0" alone passes.
  if (s.size() > 1 && s.front() == '0') {
    return ParseResult<std::uint64_t>::failure("leading zero in " + std::string(what) +
                                               " number \"" + std::string(s) + "\"");
  }
  std::uint64_t value = 0;
  // from_chars reports result_out_of_range past 2^64-1, so "18446744073709551616" ends as "too
  // large".
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
  if (ec != std::errc() || end != s.data() + s.size()) {
    return ParseResult<std::uint64_t>::failure(std::string(what) + " number \"" + std::string(s) +
                                               "\" is too large");
  }
  return ParseResult<std::uint64_t>::success(value);
}

// Dot-separated identifiers of a pre-release part or build metadata.
ParseResult<std::vector<std::string>> parse_identifiers(std::string_view s, bool pre_release) {
  using Result = ParseResult<std::vector<std::string>>;
  const std::string what = pre_release ? "pre-release" : "build metadata";
  std::vector<std::string> out;
  while (true) {
    // Each pass takes the text up to the next dot, so an empty piece comes from "a..b", from a
    // leading or trailing dot, or from nothing after the "-" or "+", as in "1.0.0-".
    const auto dot = s.find('.');
    const std::string_view id = s.substr(0, dot);
    if (id.empty()) return Result::failure("empty identifier in " + what);
    if (!std::all_of(id.begin(), id.end(), is_identifier_char)) {
      return Result::failure("unexpected character in " + what + " identifier \"" +
                             std::string(id) + "\"");
    }
    // The leading-zero rule holds only for all-digit pre-release identifiers: "01" fails there,
    // while "01a", and "01" in build metadata, pass.
    if (pre_release && id.size() > 1 && id.front() == '0' && all_digits(id)) {
      return Result::failure("leading zero in numeric pre-release identifier \"" + std::string(id) +
                             "\"");
    }
    out.emplace_back(id);
    if (dot == std::string_view::npos) break;
    s.remove_prefix(dot + 1);
  }
  return Result::success(std::move(out));
}

}  // namespace

ParseResult<SemanticVersion> parse_semantic_version(std::string_view text) {
  using Result = ParseResult<SemanticVersion>;
  if (text.empty()) return Result::failure("empty version text");

  std::string_view core = text;
  std::string_view build;
  std::string_view pre;
  bool has_build = false;
  bool has_pre = false;
  // The "+" is split off before the "-" is looked for, so a hyphen inside build metadata stays
  // there: "1.0.0+a-b" has build "a-b" and no pre-release.
  if (const auto plus = core.find('+'); plus != std::string_view::npos) {
    build = core.substr(plus + 1);
    core = core.substr(0, plus);
    has_build = true;
  }
  if (const auto minus = core.find('-'); minus != std::string_view::npos) {
    pre = core.substr(minus + 1);
    core = core.substr(0, minus);
    has_pre = true;
  }

  SemanticVersion version;
  static constexpr std::string_view kNames[] = {"major", "minor", "patch"};
  // Pointers to the three fields let one loop fill them in order, and kNames[i] names each one in
  // its failure text.
  std::uint64_t* const fields[] = {&version.major, &version.minor, &version.patch};
  for (std::size_t i = 0; i < 3; ++i) {
    const auto dot = core.find('.');
    const bool last = i == 2;
    if (last != (dot == std::string_view::npos)) {
      return Result::failure(last ? "unexpected \".\" after the patch number"
                                  : "expected major.minor.patch in \"" + std::string(text) + "\"");
    }
    auto number = parse_number(core.substr(0, dot), kNames[i]);
    if (!number.ok()) return Result::failure(number.error());
    *fields[i] = number.value();
    if (!last) core.remove_prefix(dot + 1);
  }

  if (has_pre) {
    auto ids = parse_identifiers(pre, true);
    if (!ids.ok()) return Result::failure(ids.error());
    version.pre_release = std::move(ids).value();
  }
  if (has_build) {
    auto ids = parse_identifiers(build, false);
    if (!ids.ok()) return Result::failure(ids.error());
    version.build = std::move(ids).value();
  }
  return Result::success(std::move(version));
}

}  // namespace ostrel::config
