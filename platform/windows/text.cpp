#include "text.hpp"

#include "text/utf8.hpp"

namespace ostrel::platform {

// The shared conversions rather than MultiByteToWideChar and
// WideCharToMultiByte: the same results on every version of the system, and
// no length limit of an int.
std::wstring widen(std::string_view text) { return text::utf8_to_utf16_lossy<wchar_t>(text); }

std::optional<std::wstring> widen_exact(std::string_view text) {
  return text::utf8_to_utf16_exact<wchar_t>(text);
}

std::string narrow(std::wstring_view text) { return text::utf16_to_utf8_lossy(text); }

}  // namespace ostrel::platform
