#include "missing_runtime.hpp"

namespace ostrel::platform {
namespace {

constexpr std::string_view kSecondLead = "Make sure it is installed or download it from ";
constexpr std::string_view kThird =
    "You may have it installed on another user account, but it is not available for this one.";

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

// The address as a link whose target and shown text are both the address.
std::string link_markup() {
  std::string link;
  link.append("<a href=\"").append(kRuntimeDownloadUrl).append("\">");
  link.append(kRuntimeDownloadUrl).append("</a>");
  return link;
}

}  // namespace

std::string missing_runtime_text() { return compose(kRuntimeDownloadUrl); }

std::string missing_runtime_markup() {
  // None of the fixed texts holds a character that markup would need escaped.
  return compose(link_markup());
}

std::string missing_runtime_task_dialog_content() {
  // A task dialog's links take the same form, and nothing else of the text
  // is read as markup.
  return compose(link_markup());
}

}  // namespace ostrel::platform
