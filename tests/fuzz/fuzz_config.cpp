// The URL parser, the wildcard patterns and the access check, on arbitrary
// text: no crash, no GLib warning, and the promises the access tables rely
// on.
#include "access_check.hpp"
#include "access_tables.hpp"
#include "fuzz_support.hpp"
#include "shell_vocabulary.hpp"
#include "url.hpp"
#include "wildcard_pattern.hpp"

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
  ostrel::fuzz::make_glib_warnings_fatal();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace ostrel;
  using namespace ostrel::config;
  static const AccessTables tables = build_access_tables();
  // url (also the page's address), pattern, text, command key, window label
  const auto parts = fuzz::split_input(data, size, 5);

  const auto url = parse_url(parts[0]);
  if (url.ok()) {
    fuzz::require(!url.value().scheme.empty());
    // The host is kept decoded and written back as it is, as GLib's writer
    // does; one whose text holds a character with a meaning in an address
    // ("%5B" in the input, or an IPv6 zone) may come back in a form that
    // does not parse. Every other URL's written form parses again.
    if (url.value().host.find_first_of(":/?#[]@%") == std::string::npos) {
      fuzz::require(parse_url(url.value().text).ok());
    }
  } else {
    fuzz::require(!url.error().empty());
  }

  const auto pattern = WildcardPattern::compile(parts[1]);
  if (pattern.ok()) {
    static_cast<void>(pattern.value().matches(parts[2]));
    if (parts[1].find_first_of("*?") == std::string_view::npos) {
      fuzz::require(pattern.value().matches(parts[1]));
      fuzz::require(pattern.value().matches(parts[2]) == (parts[1] == parts[2]));
    }
  }

  const PageOrigin origin = classify_page_origin(parts[0], "ostrel://localhost");
  if (origin == PageOrigin::local) fuzz::require(url.ok());
  const CallingPage page{origin, std::string(parts[0]), std::string(parts[4]),
                         std::string(parts[4])};
  const std::string_view key = parts[3];
  const AccessDecision decision = check_command_access(tables, key, page);
  switch (decision.verdict) {
    case Verdict::refused:
      fuzz::require(decision.error == not_allowed_message(key));
      break;
    case Verdict::run_builtin:
      fuzz::require(key == kChannelFetchCommand ||
                    (tables.grants.contains(key) && origin == PageOrigin::local &&
                     page.window_label == "main" && !decision.grants.empty()));
      break;
    case Verdict::app_command:
      fuzz::require(!key.starts_with(kBuiltinCommandPrefix) && origin == PageOrigin::local);
      break;
  }
  return 0;
}
