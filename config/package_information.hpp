#pragma once

#include <string>
#include <string_view>

#include "semantic_version.hpp"

namespace ostrel::config {

// Who the package is. The name and version are owned; the three texts refer
// to constants of the program.
struct PackageInformation {
  std::string name;
  SemanticVersion version;
  std::string_view authors;
  std::string_view description;
  std::string_view program_name;
};

inline constexpr std::string_view kPackageAuthors = "The Ostrel Dictionary project";
inline constexpr std::string_view kPackageDescription =
    "An offline dictionary of English, Burmese, Sgaw, East Pwo and West Pwo Ostrel";
inline constexpr std::string_view kProgramName = "app";

}  // namespace ostrel::config
