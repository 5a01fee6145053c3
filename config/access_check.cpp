/*
 * Decides whether page script may call a command. check_command_access asks matching_grants for
 * the grants that apply, and matching_grants looks in the denial table before the grant table.
 * applying looks up one key and keeps each grant whose origin fits the page and whose patterns
 * match a label. The verdict then depends on the built-in prefix, the page's origin and the
 * checks_app_commands flag. classify_page_origin supplies the origin that grants and verdicts
 * compare against.
 */
#include "access_check.hpp"

#include <algorithm>

#include "shell_vocabulary.hpp"
#include "text_bytes.hpp"
#include "url.hpp"

namespace ostrel::config {
namespace {

bool any_matches(const std::vector<WildcardPattern>& patterns, std::string_view text) {
  return std::any_of(patterns.begin(), patterns.end(),
                     [&](const WildcardPattern& p) { return p.matches(text); });
}

// A grant with no web-view and no window patterns never applies, because any_of over an empty list
// is false.
bool applies_to(const CommandGrant& grant, const CallingPage& page) {
  const bool origin_fits = std::visit(
      [&](const auto& origin) {
        using T = std::decay_t<decltype(origin)>;
        if constexpr (std::is_same_v<T, LocalOrigin>) {
          return page.origin == PageOrigin::local;
        } else {
          return page.origin == PageOrigin::remote && origin.url_pattern.matches(page.url);
        }
      },
      grant.origin);
  return origin_fits && (any_matches(grant.webview_patterns, page.webview_label) ||
                         any_matches(grant.window_patterns, page.window_label));
}

// Copies of the grants are returned. A key absent from the table gives an empty list, the same
// result as a key whose grants all fail to apply.
std::vector<CommandGrant> applying(const GrantTable& table, std::string_view key,
                                   const CallingPage& page) {
  std::vector<CommandGrant> out;
  const auto found = table.find(key);
  if (found == table.end()) return out;
  for (const auto& grant : found->second) {
    if (applies_to(grant, page)) out.push_back(grant);
  }
  return out;
}

AccessDecision refuse(std::string_view key) {
  return {Verdict::refused, {}, not_allowed_message(key)};
}

}  // namespace

PageOrigin classify_page_origin(std::string_view page_url, std::string_view application_origin,
                                std::span<const std::string_view> registered_schemes) {
  const auto page = parse_url(page_url);
  const auto app = parse_url(application_origin);
  // Either address failing to parse makes the page remote, so a malformed address can never claim
  // local access.
  if (!page.ok() || !app.ok()) return PageOrigin::remote;
  const Url& p = page.value();
  const Url& a = app.value();
  // The host serves its own pages by scheme and host alone, whatever port an
  // address names. Both compare without regard to case, as the URL rules
  // have it: "OSTREL://LOCALHOST/" is the application origin too.
  if (ascii_equal_ignoring_case(p.scheme, a.scheme) && ascii_equal_ignoring_case(p.host, a.host)) {
    return PageOrigin::local;
  }
  // A registered scheme makes a page local whatever its host, with case ignored as above.
  for (const auto scheme : registered_schemes) {
    if (ascii_equal_ignoring_case(p.scheme, scheme)) return PageOrigin::local;
  }
  return PageOrigin::remote;
}

std::string not_allowed_message(std::string_view command_key) {
  return "Command " + std::string(command_key) + " not allowed by ACL";
}

std::string not_found_message(std::string_view command_key) {
  return "Command " + std::string(command_key) + " not found";
}

std::vector<CommandGrant> matching_grants(const AccessTables& tables, std::string_view command_key,
                                          const CallingPage& page, bool* denied) {
  // The flag is cleared first, so a caller's stale value cannot survive a call that finds no
  // denial.
  if (denied != nullptr) *denied = false;
  // An applying denial wins outright: the result is empty even when grants for the same key would
  // match.
  if (!applying(tables.denied_grants, command_key, page).empty()) {
    if (denied != nullptr) *denied = true;
    return {};
  }
  return applying(tables.grants, command_key, page);
}

AccessDecision check_command_access(const AccessTables& tables, std::string_view command_key,
                                    const CallingPage& page) {
  bool denied = false;
  auto grants = matching_grants(tables, command_key, page, &denied);
  // An explicit denial is honoured even for the channel-data command: the
  // table exists to override everything else.
  if (denied) return refuse(command_key);

  // A prefixed key with no matching grant is refused here, while kChannelFetchCommand runs even
  // with an empty grant list.
  if (command_key.starts_with(kBuiltinCommandPrefix)) {
    if (command_key == kChannelFetchCommand || !grants.empty()) {
      return {Verdict::run_builtin, std::move(grants), {}};
    }
    return refuse(command_key);
  }
  // With checks off, a local page passes even with no grants, and the list it carries may be
  // empty.
  if (page.origin == PageOrigin::local && !tables.checks_app_commands) {
    return {Verdict::app_command, std::move(grants), {}};
  }
  // Remote pages, and local ones once checks are on, need at least one applying grant.
  if (!grants.empty()) return {Verdict::app_command, std::move(grants), {}};
  return refuse(command_key);
}

}  // namespace ostrel::config
