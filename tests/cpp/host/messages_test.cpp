/*
 * Tests the fixed texts the host prints or shows: the thread start failure line, the report of a
 * failed thread, and the missing runtime dialog in plain text and in markup.
 */
#include "messages.hpp"

#include <gtest/gtest.h>

#include "missing_runtime.hpp"

namespace ostrel {
namespace {

TEST(Messages, ThreadStartFailureIsTheFixedTextThenTheSystemsError) {
  // The 39 characters are the text up to "stack" without the colon. failure_line adds ": ", the
  // system's error and a newline.
  EXPECT_EQ(host::kThreadStartFailed.size(), 39U);
  EXPECT_EQ(host::failure_line(host::kThreadStartFailed, "Cannot allocate memory (os error 12)"),
            "unable to create thread with 8MiB stack: Cannot allocate memory (os error 12)\n");
}

TEST(Messages, ThreadFailureReportNamesThreadPlaceAndMessage) {
  const auto where = std::source_location::current();
  const std::string report = host::thread_failure_report("create-context", "bad url", where);
  const std::string place = std::string(where.file_name()) + ":" + std::to_string(where.line());
  // The place is file:line, followed by one more colon-separated part before the line break.
  EXPECT_TRUE(report.starts_with("thread 'create-context' failed at " + place + ":")) << report;
  EXPECT_TRUE(report.ends_with(":\nbad url\n")) << report;
  // Without a location, both "at" and the place are left out.
  EXPECT_EQ(host::thread_failure_report("t", "m", std::nullopt), "thread 't' failed:\nm\n");
}

TEST(Messages, MissingRuntimeDialogHasThreeParagraphsAndOneLink) {
#if defined(_WIN32)
  const std::string_view first = "Could not find the WebView2 Runtime.";
  const std::string_view url = "https://developer.microsoft.com/en-us/microsoft-edge/webview2/";
#else
  const std::string_view first = "Could not find the WebKitGTK Runtime.";
  const std::string_view url = "https://webkitgtk.org/";
#endif
  const std::string text = platform::missing_runtime_text();
  EXPECT_EQ(text,
            std::string(first) + "\n\nMake sure it is installed or download it from " +
                std::string(url) +
                "\n\nYou may have it installed on another user account, but it is not available "
                "for this one.\n");
  const std::string link = "<a href=\"" + std::string(url) + "\">" + std::string(url) + "</a>";
  const std::string markup = platform::missing_runtime_markup();
  EXPECT_NE(markup.find(link), std::string::npos);
  // The dialog's content: the same text with the address as its link.
  std::string content = text;
  // The address appears once in the text, so replacing its first occurrence with the anchor gives
  // exactly the markup.
  content.replace(content.find(url), url.size(), link);
  EXPECT_EQ(markup, content);
  EXPECT_EQ(platform::kMissingRuntimeTitle, "Error");
}

}  // namespace
}  // namespace ostrel
