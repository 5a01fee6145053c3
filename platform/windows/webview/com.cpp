#include "com.hpp"

#include <cstdint>
#include <cstdio>

namespace ostrel::platform {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Written here rather than with the system's conversions so that a lone
// surrogate or a stray byte is handled the same on every system.
void append_utf8(std::string& out, char32_t code) {
  if (code < 0x80) {
    out.push_back(static_cast<char>(code));
  } else if (code < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (code >> 6)));
    out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
  } else if (code < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (code >> 12)));
    out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (code >> 18)));
    out.push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
  }
}

// UTF-16 to UTF-8; false at the first lone surrogate unless it is replaced.
bool to_utf8(std::wstring_view text, bool replace, std::string& out) {
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto unit = static_cast<char32_t>(static_cast<std::uint16_t>(text[i]));
    char32_t code = unit;
    if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < text.size()) {
      const auto next = static_cast<char32_t>(static_cast<std::uint16_t>(text[i + 1]));
      if (next >= 0xDC00 && next <= 0xDFFF) {
        code = 0x10000 + ((unit - 0xD800) << 10) + (next - 0xDC00);
        ++i;
      }
    }
    if (code >= 0xD800 && code <= 0xDFFF) {
      if (!replace) return false;
      code = kReplacement;
    }
    append_utf8(out, code);
  }
  return true;
}

void append_utf16(std::wstring& out, char32_t code) {
  if (code < 0x10000) {
    out.push_back(static_cast<wchar_t>(code));
  } else {
    code -= 0x10000;
    out.push_back(static_cast<wchar_t>(0xD800 + (code >> 10)));
    out.push_back(static_cast<wchar_t>(0xDC00 + (code & 0x3FF)));
  }
}

// The code point of the well-formed UTF-8 sequence at `at` and its length,
// or a length of 0.
std::pair<char32_t, std::size_t> utf8_at(std::string_view text, std::size_t at) {
  const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(text[at + i]); };
  const auto follows = [&](std::size_t i) {
    return at + i < text.size() && (byte(i) & 0xC0) == 0x80;
  };
  const std::uint8_t lead = byte(0);
  if (lead < 0x80) return {lead, 1};
  if (lead >= 0xC2 && lead <= 0xDF && follows(1)) {
    return {(char32_t{lead} & 0x1F) << 6 | (byte(1) & 0x3F), 2};
  }
  if (lead >= 0xE0 && lead <= 0xEF && follows(1) && follows(2)) {
    const char32_t code =
        (char32_t{lead} & 0x0F) << 12 | (char32_t{byte(1)} & 0x3F) << 6 | (byte(2) & 0x3F);
    if (code < 0x800 || (code >= 0xD800 && code <= 0xDFFF)) return {0, 0};
    return {code, 3};
  }
  if (lead >= 0xF0 && lead <= 0xF4 && follows(1) && follows(2) && follows(3)) {
    const char32_t code = (char32_t{lead} & 0x07) << 18 | (char32_t{byte(1)} & 0x3F) << 12 |
                          (char32_t{byte(2)} & 0x3F) << 6 | (byte(3) & 0x3F);
    if (code < 0x10000 || code > 0x10FFFF) return {0, 0};
    return {code, 4};
  }
  return {0, 0};
}

// Frees what FormatMessageW allocated.
struct LocalDeleter {
  void operator()(wchar_t* text) const { LocalFree(text); }
};

}  // namespace

std::optional<std::string> utf8_exact(std::wstring_view text) {
  std::string out;
  if (!to_utf8(text, false, out)) return std::nullopt;
  return out;
}

std::string utf8_lossy(std::wstring_view text) {
  std::string out;
  to_utf8(text, true, out);
  return out;
}

std::wstring utf16_lossy(std::string_view text) {
  std::wstring out;
  out.reserve(text.size());
  std::size_t at = 0;
  while (at < text.size()) {
    const auto [code, length] = utf8_at(text, at);
    if (length == 0) {
      append_utf16(out, kReplacement);
      ++at;
    } else {
      append_utf16(out, code);
      at += length;
    }
  }
  return out;
}

std::string hresult_text(HRESULT result) {
  char code[16];
  std::snprintf(code, sizeof code, "0x%08lX", static_cast<unsigned long>(result));
  std::string text(code);

  wchar_t* buffer = nullptr;
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, static_cast<DWORD>(result), 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  const std::unique_ptr<wchar_t, LocalDeleter> owned(buffer);
  std::wstring_view message =
      length > 0 && buffer != nullptr ? std::wstring_view(buffer, length) : std::wstring_view();
  while (!message.empty() && (message.back() == L'\r' || message.back() == L'\n' ||
                              message.back() == L' ' || message.back() == L'\t')) {
    message.remove_suffix(1);
  }
  if (!message.empty()) text.append(" (").append(utf8_lossy(message)).append(")");
  return text;
}

}  // namespace ostrel::platform
