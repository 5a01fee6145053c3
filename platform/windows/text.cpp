#include "text.hpp"

#include <cstdio>
#include <iterator>

namespace ostrel::platform {
namespace {

std::optional<std::wstring> convert(std::string_view text, DWORD flags) {
  if (text.empty()) return std::wstring();
  const int size =
      MultiByteToWideChar(CP_UTF8, flags, text.data(), static_cast<int>(text.size()), nullptr, 0);
  if (size <= 0) return std::nullopt;
  std::wstring out(static_cast<std::size_t>(size), L'\0');
  MultiByteToWideChar(CP_UTF8, flags, text.data(), static_cast<int>(text.size()), out.data(), size);
  return out;
}

// The system's text for `code`, its closing line break and blanks cut.
std::string system_text(DWORD code) {
  wchar_t buffer[1024];
  const DWORD length =
      FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0,
                     buffer, static_cast<DWORD>(std::size(buffer)), nullptr);
  std::string text = narrow({buffer, length});
  while (!text.empty() && (text.back() == '\r' || text.back() == '\n' || text.back() == ' ' ||
                           text.back() == '\t')) {
    text.pop_back();
  }
  return text;
}

}  // namespace

std::wstring widen(std::string_view text) { return convert(text, 0).value_or(std::wstring()); }

std::optional<std::wstring> widen_exact(std::string_view text) {
  return convert(text, MB_ERR_INVALID_CHARS);
}

std::string narrow(std::wstring_view text) {
  if (text.empty()) return {};
  const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                       nullptr, 0, nullptr, nullptr);
  if (size <= 0) return {};
  std::string out(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size,
                      nullptr, nullptr);
  return out;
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
