/*
 * Builds the two kinds of line the start-up writes to standard error, each ending in a newline.
 */
#include "messages.hpp"

namespace ostrel::host {

std::string failure_line(std::string_view message, std::string_view error) {
  std::string line(message);
  line.append(": ").append(error).push_back('\n');
  return line;
}

std::string thread_failure_report(std::string_view thread, std::string_view message,
                                  const std::optional<std::source_location>& where) {
  std::string report = "thread '";
  report.append(thread).append("' failed");
  if (where) {
    report.append(" at ")
        .append(where->file_name())
        .append(":")
        .append(std::to_string(where->line()))
        .append(":")
        .append(std::to_string(where->column()));
  }
  report.append(":\n").append(message).push_back('\n');
  return report;
}

}  // namespace ostrel::host
