#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "parse_result.hpp"

namespace ostrel::config {

// A semantic version: major.minor.patch, an optional pre-release part after
// "-" and optional build metadata after "+", each a list of dot-separated
// identifiers kept as written.
struct SemanticVersion {
  std::uint64_t major = 0;
  std::uint64_t minor = 0;
  std::uint64_t patch = 0;
  std::vector<std::string> pre_release;
  std::vector<std::string> build;

  bool operator==(const SemanticVersion&) const = default;
};

// Parses the whole text strictly: no leading "v", no blanks, numeric parts
// and numeric pre-release identifiers without leading zeros, identifiers of
// [0-9A-Za-z-] and never empty. On failure the description names the fault.
ParseResult<SemanticVersion> parse_semantic_version(std::string_view text);

}  // namespace ostrel::config
