#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "access_tables.hpp"

namespace ostrel::config {

enum class PageOrigin { local, remote };

// The page that calls a command, as the shell knows it.
struct CallingPage {
  PageOrigin origin = PageOrigin::remote;
  std::string url;            // the page's address; matched by remote grants
  std::string window_label;   // label of the window showing the page
  std::string webview_label;  // label of the page's web view
};

// A page is local when its address has the scheme and host of the
// application origin, whatever its port, or uses one of the other schemes the
// host registers. Everything else, an address that does not parse included,
// is remote.
PageOrigin classify_page_origin(std::string_view page_url, std::string_view application_origin,
                                std::span<const std::string_view> registered_schemes = {});

enum class Verdict {
  run_builtin,  // a built-in command: run it, handing it `grants`
  app_command,  // the application's own command handling takes the call
  refused,      // answer with `error`
};

struct AccessDecision {
  Verdict verdict = Verdict::refused;
  std::vector<CommandGrant> grants;  // the matching grants
  std::string error;                 // set when refused
};

// "Command K not allowed by ACL"
std::string not_allowed_message(std::string_view command_key);
// "Command K not found"
std::string not_found_message(std::string_view command_key);

// The grants of `command_key` that apply to `page`, or none. Keys are
// compared byte by byte; `denied_grants` is consulted first and refuses.
// Returns an empty list when nothing matches.
std::vector<CommandGrant> matching_grants(const AccessTables& tables, std::string_view command_key,
                                          const CallingPage& page, bool* denied = nullptr);

// The whole decision for one command call from page script. A built-in
// command runs only with a matching grant, except the channel-data command,
// which runs unless a denial names it. A command without the built-in prefix
// from a local page goes to the application's own handling unless
// `checks_app_commands` asks for a grant; from a remote page it always needs
// one. This application defines no commands of its own, so the shell answers
// every app_command verdict with not_found_message().
AccessDecision check_command_access(const AccessTables& tables, std::string_view command_key,
                                    const CallingPage& page);

}  // namespace ostrel::config
