/*
 * Checks webview_failure_line: a message ends the run only when it is fatal and has an empty
 * domain, and the returned line puts the message after a fixed prefix, on one line ending in a
 * newline.
 */
#include "webview_failure.hpp"

#include <gtest/gtest.h>

namespace ostrel::platform {
namespace {

TEST(WebViewFailure, OnlyFatalMessagesOfTheWebViewEndTheRun) {
  struct Case {
    std::string_view domain;
    bool fatal;
    bool ends;
  };
  // The web-view library logs without a domain; every other library names its own.
  const Case cases[] = {
      {"", true, true},      {"", false, false},        {"Gtk", true, false},
      {"GLib", true, false}, {"GLib-GIO", true, false}, {"WebKitX", true, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(webview_failure_line(c.domain, c.fatal, "boom").has_value(), c.ends) << c.domain;
  }
}

TEST(WebViewFailure, TheLineSaysWhatFailedOnOneLine) {
  // The newline inside the message comes back as a single space.
  EXPECT_EQ(webview_failure_line("", true, "Unable to spawn a new child process:\nno such file"),
            "failed to set up the application: the web view failed: Unable to spawn a new child "
            "process: no such file\n");
}

}  // namespace
}  // namespace ostrel::platform
