#include "com.hpp"

#include <cstdio>

#include "system_text.hpp"
#include "text/utf8.hpp"

namespace ostrel::platform {
// The shared conversions rather than the system's, so that a lone surrogate
// or a stray byte is handled the same on every system.
std::optional<std::string> utf8_exact(std::wstring_view text) {
  return text::utf16_to_utf8_exact(text);
}

std::string utf8_lossy(std::wstring_view text) { return text::utf16_to_utf8_lossy(text); }

std::wstring utf16_lossy(std::string_view text) { return text::utf8_to_utf16_lossy<wchar_t>(text); }

std::string hresult_text(HRESULT result) {
  char code[16];
  std::snprintf(code, sizeof code, "0x%08lX", static_cast<unsigned long>(result));
  std::string text(code);
  const std::string message = system_text(static_cast<DWORD>(result));
  if (!message.empty()) text.append(" (").append(message).append(")");
  return text;
}

}  // namespace ostrel::platform
