// Text between the shell's UTF-8 and the system's UTF-16.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace ostrel::platform {

// UTF-16 of `text`; a byte that is not UTF-8 becomes U+FFFD.
[[nodiscard]] std::wstring widen(std::string_view text);

// UTF-16 of `text`, or nothing when it is not UTF-8 throughout.
[[nodiscard]] std::optional<std::wstring> widen_exact(std::string_view text);

// UTF-8 of `text`; an unpaired surrogate becomes U+FFFD.
[[nodiscard]] std::string narrow(std::wstring_view text);

}  // namespace ostrel::platform
