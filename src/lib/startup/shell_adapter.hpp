// From the application context to what the shell takes.
#pragma once

#include <memory>
#include <string>

#include "access_check.hpp"
#include "ostrel/platform/shell.hpp"
#include "permission_authority.hpp"
#include "serve/answering.hpp"
#include "window_settings.hpp"

namespace ostrel::host {

// The page's first colour, the stylesheet's paper behind the first paint: the
// window shows it from the start instead of the toolkit's grey.
inline constexpr platform::Colour kFirstPaintColour{0xf8, 0xfa, 0xfc, 0xff};

// The window as the shell creates it; without a background colour of its own
// it takes the page's first colour.
[[nodiscard]] platform::WindowSpec window_spec(const config::WindowSettings& settings);

// The access check for each command call, with what answers a permitted one:
// the host runs no command of its own, so a call is answered "Command K not
// allowed by ACL" when the check refuses it and "Command K not found"
// otherwise. `origin` is the application origin.
[[nodiscard]] std::string answer_command(const config::PermissionAuthority& authority,
                                         std::string_view origin,
                                         const platform::CommandCall& call);

// Each request of the application origin, answered by `answering`: the
// shell's request, sink and threads in the serving layer's own terms.
[[nodiscard]] platform::RequestHandler request_handler(
    std::shared_ptr<const serve::Answering> answering);

}  // namespace ostrel::host
