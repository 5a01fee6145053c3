/*
 * Builds the missing-runtime dialog text in two forms from the same fixed paragraphs; they differ
 * only in whether the download address is plain text or a link.
 */
#include "missing_runtime.hpp"

namespace ostrel::platform {
namespace {

constexpr std::string_view kSecondLead = "Make sure it is installed or download it from ";
constexpr std::string_view kThird =
    "You may have it installed on another user account, but it is not available for this one.";

// link is inserted as it is, so the markup form passes its anchor through unchanged.
std::string compose(std::string_view link) {
  std::string text;
  text.append(kMissingRuntimeFirstLine)
      .append("\n\n")
      .append(kSecondLead)
      .append(link)
      .append("\n\n");
  text.append(kThird).append("\n");
  return text;
}

}  // namespace

std::string missing_runtime_text() { return compose(kRuntimeDownloadUrl); }

std::string missing_runtime_markup() {
  // None of the fixed texts holds a character that markup would need escaped.
  std::string link;
  link.append("<a href=\"").append(kRuntimeDownloadUrl).append("\">");
  link.append(kRuntimeDownloadUrl).append("</a>");
  return compose(link);
}

}  // namespace ostrel::platform
