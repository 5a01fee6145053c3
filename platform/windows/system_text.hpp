// The system's own descriptions of its error codes, as the messages of every
// failure on Windows end: the shell's, the web view's and the start-up's.
#pragma once

#include <windows.h>

#include <string>

namespace ostrel::platform {

// The system's text for `code` in UTF-8, its closing line break and blanks
// cut; empty when the system has none.
[[nodiscard]] std::string system_text(DWORD code);

// The system's description of error `error`, then " (os error N)".
[[nodiscard]] std::string system_message(DWORD error);

// The system's description of failure `result`, then its code in hex.
[[nodiscard]] std::string result_message(HRESULT result);

}  // namespace ostrel::platform
