// The languages the web view hands the page: navigator.language, the default
// locale of Intl (digit grouping, collation) and Accept-Language.
//
// Left alone, the web view takes them from the process locale, and under a C
// or POSIX locale the page would see "C": counts without grouping and
// headwords with capitals sorted first.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace ostrel::platform {

// The language tag a page is given when the user's locale names no language.
inline constexpr std::string_view kFallbackLanguage = "en-US";

// Language tags ("en-GB", "de") for locale names in the order GLib gives them
// (from LANGUAGE, LC_ALL, LC_MESSAGES and LANG, each with its variants):
// codeset and modifier dropped, "_" made "-", duplicates and names that are
// no language (C, POSIX, anything malformed) left out. Never empty: without a
// language the list is the fallback alone.
[[nodiscard]] std::vector<std::string> web_languages(std::span<const std::string_view> names);

// `web_languages` of this process's environment.
[[nodiscard]] std::vector<std::string> user_web_languages();

}  // namespace ostrel::platform
