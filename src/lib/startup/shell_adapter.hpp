// From the application context to what the shell takes.
#pragma once

#include <string>

#include "access_check.hpp"
#include "ostrel/platform/shell.hpp"
#include "permission_authority.hpp"
#include "window_settings.hpp"

namespace ostrel::host {

// The window as the shell creates it.
[[nodiscard]] platform::WindowSpec window_spec(const config::WindowSettings& settings);

// The access check for each command call, with what answers a permitted one:
// the host runs no command of its own, so a call is answered "Command K not
// allowed by ACL" when the check refuses it and "Command K not found"
// otherwise. `origin` is the application origin.
[[nodiscard]] std::string answer_command(const config::PermissionAuthority& authority,
                                         std::string_view origin,
                                         const platform::CommandCall& call);

}  // namespace ostrel::host
