/*
 * Sends every structured GLib log message through a writer that picks out the domain and message
 * fields and ends the process when webview_failure_line yields a line for them. Any other message
 * goes on to GLib's default writer. end_on_webview_failure installs the writer once per process.
 */
#include "fatal_log.hpp"

#include <glib.h>
#include <unistd.h>

#include <cstdlib>
#include <string_view>

#include "ostrel/platform/shell.hpp"
#include "webview_failure.hpp"

namespace ostrel::platform {
namespace {

std::string_view field_text(const GLogField& field) {
  if (field.value == nullptr) return {};
  const auto* text = static_cast<const char*>(field.value);
  // A negative length marks a NUL-terminated value; otherwise the length is the byte count.
  return field.length < 0 ? std::string_view(text)
                          : std::string_view(text, static_cast<std::size_t>(field.length));
}

GLogWriterOutput write_log(GLogLevelFlags level, const GLogField* fields, gsize count,
                           gpointer data) {
  std::string_view domain;
  std::string_view message;
  for (gsize i = 0; i < count; ++i) {
    const std::string_view key(fields[i].key);
    if (key == "GLIB_DOMAIN") domain = field_text(fields[i]);
    if (key == "MESSAGE") message = field_text(fields[i]);
  }
  // Either the fatal flag or the error level counts, since GLib treats error-level messages as
  // fatal.
  const bool fatal = (level & (G_LOG_FLAG_FATAL | G_LOG_LEVEL_ERROR)) != 0;
  if (const auto line = webview_failure_line(domain, fatal, message)) {
    // The library's state is not to be trusted any more: one write, then
    // the failure status without running exit handlers.
    static_cast<void>(::write(STDERR_FILENO, line->data(), line->size()));
    std::_Exit(kFailureExitStatus);
  }
  return g_log_writer_default(level, fields, count, data);
}

}  // namespace

void end_on_webview_failure() {
  // A function-local static runs its initialiser only once, so repeated calls keep a single
  // writer.
  static const bool installed = [] {
    g_log_set_writer_func(write_log, nullptr, nullptr);
    return true;
  }();
  static_cast<void>(installed);
}

}  // namespace ostrel::platform
