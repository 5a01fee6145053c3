#include "system_text.hpp"

#include <cstdio>
#include <iterator>
#include <string_view>

#include "text/utf8.hpp"

namespace ostrel::platform {

std::string system_text(DWORD code) {
  // The system's messages are a sentence or two; a longer one is cut.
  wchar_t buffer[1024];
  const DWORD length =
      FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0,
                     buffer, static_cast<DWORD>(std::size(buffer)), nullptr);
  std::string text = text::utf16_to_utf8_lossy(std::wstring_view(buffer, length));
  // The system ends its messages with a line break, sometimes after a blank.
  while (!text.empty() && (text.back() == '\r' || text.back() == '\n' || text.back() == ' ' ||
                           text.back() == '\t')) {
    text.pop_back();
  }
  return text;
}

std::string system_message(DWORD error) {
  std::string text = system_text(error);
  if (text.empty()) text = "Unknown error";
  return text + " (os error " + std::to_string(error) + ")";
}

std::string result_message(HRESULT result) {
  char code[16];
  std::snprintf(code, sizeof code, "0x%08lX", static_cast<unsigned long>(result));
  std::string text = system_text(static_cast<DWORD>(result));
  if (text.empty()) return std::string("error ") + code;
  return text + " (" + code + ")";
}

}  // namespace ostrel::platform
