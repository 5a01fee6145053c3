/*
 * Tests web_languages, which turns GLib's locale names, in order, into language tags. The encoding
 * and modifier are dropped, the underscore becomes a hyphen and case is normalised. Repeats are
 * kept once at their first place, unusable names are skipped, and en-US is given only when nothing
 * else remains.
 */
#include "languages.hpp"

#include <gtest/gtest.h>

#include <initializer_list>

namespace ostrel::platform {
namespace {

struct Case {
  const char* what;
  std::initializer_list<std::string_view> names;  // as GLib lists them
  std::vector<std::string> tags;
};

TEST(WebLanguages, FromTheLocaleNamesInTheirOrder) {
  // Kept tags have a two- or three-letter language and optionally a two-letter or three-digit
  // region. en_GBR and the already hyphenated en-GB are dropped.
  const Case cases[] = {
      {"C.UTF-8, a common default", {"C.UTF-8", "C"}, {"en-US"}},
      {"POSIX", {"POSIX", "C"}, {"en-US"}},
      {"nothing at all", {}, {"en-US"}},
      {"a territory", {"en_GB.UTF-8", "en_GB", "en.UTF-8", "en", "C"}, {"en-GB", "en"}},
      {"a modifier",
       {"de_DE.UTF-8@euro", "de_DE.UTF-8", "de_DE@euro", "de_DE", "de", "C"},
       {"de-DE", "de"}},
      {"LANGUAGE's list, first choice first",
       {"fr_CA", "fr", "de_DE", "de", "C"},
       {"fr-CA", "fr", "de-DE", "de"}},
      {"a three-letter language", {"fil_PH.UTF-8", "fil_PH", "fil", "C"}, {"fil-PH", "fil"}},
      {"a numeric region", {"es_419", "es", "C"}, {"es-419", "es"}},
      {"case as written by hand", {"EN_us", "C"}, {"en-US"}},
      {"duplicates kept once", {"en_US", "en", "en_US.UTF-8", "en"}, {"en-US", "en"}},
      {"names that are no language",
       {"", "x", "english", "../../etc", "en_", "en_GBR", "en-GB", "C.UTF-8", "pt_BR"},
       {"pt-BR"}},
  };
  for (const auto& c : cases) {
    // The views point into string literals, so copying them into a vector keeps them valid.
    const std::vector<std::string_view> names(c.names);
    EXPECT_EQ(web_languages(names), c.tags) << c.what;
  }
}

}  // namespace
}  // namespace ostrel::platform
