/*
 * Turns the locale names GLib reports into language tags for the web view. language_tag reduces
 * one name. web_languages keeps each tag where it first appears and falls back to
 * kFallbackLanguage when none survives. user_web_languages feeds it this process's names.
 */
#include "languages.hpp"

#include <glib.h>

#include <algorithm>
#include <optional>

namespace ostrel::platform {
namespace {

bool all_of(std::string_view text, gboolean (*test)(gchar)) {
  return std::all_of(text.begin(), text.end(), [test](char c) { return test(c) != 0; });
}

// These wrappers give the GLib ASCII tests the function-pointer form that all_of takes.
gboolean ascii_alpha(gchar c) { return g_ascii_isalpha(c); }
gboolean ascii_digit(gchar c) { return g_ascii_isdigit(c); }

// language[_territory][.codeset][@modifier] as a tag, or nothing when the
// name is not of that form (C, POSIX, a path, an empty name).
std::optional<std::string> language_tag(std::string_view name) {
  // Trace: "en_gb.UTF-8@euro" becomes "en_gb", then language "en" and territory "gb", giving
  // "en-GB". "es_419" gives "es-419", while "C" and "POSIX" fail on length.
  name = name.substr(0, name.find_first_of(".@"));
  const auto underscore = name.find('_');
  const std::string_view language = name.substr(0, underscore);
  if (language.size() < 2 || language.size() > 3 || !all_of(language, ascii_alpha)) {
    return std::nullopt;
  }
  std::string tag;
  for (const char c : language) tag.push_back(g_ascii_tolower(c));
  if (underscore == std::string_view::npos) return tag;

  const std::string_view territory = name.substr(underscore + 1);
  const bool letters = territory.size() == 2 && all_of(territory, ascii_alpha);
  const bool digits = territory.size() == 3 && all_of(territory, ascii_digit);
  if (!letters && !digits) return std::nullopt;
  tag.push_back('-');
  for (const char c : territory) tag.push_back(g_ascii_toupper(c));
  return tag;
}

}  // namespace

std::vector<std::string> web_languages(std::span<const std::string_view> names) {
  std::vector<std::string> tags;
  for (const std::string_view name : names) {
    auto tag = language_tag(name);
    // The list is searched linearly and each tag keeps its first position, so "de_DE" and
    // "de_DE.UTF-8" give a single "de-DE".
    if (tag && std::find(tags.begin(), tags.end(), *tag) == tags.end()) {
      tags.push_back(std::move(*tag));
    }
  }
  if (tags.empty()) tags.emplace_back(kFallbackLanguage);
  return tags;
}

std::vector<std::string> user_web_languages() {
  std::vector<std::string_view> names;
  for (const gchar* const* name = g_get_language_names(); *name != nullptr; ++name) {
    names.emplace_back(*name);
  }
  return web_languages(names);
}

}  // namespace ostrel::platform
