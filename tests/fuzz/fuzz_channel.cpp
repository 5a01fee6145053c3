// A forwarded command call, arbitrary: the channel's reading, the page's
// origin and the access check behind it, as the program wires them. Every
// call gets one of the three answers, a key is never cut short, and no GLib
// warning is raised.
#include "access_tables.hpp"
#include "channel.hpp"
#include "fuzz_support.hpp"
#include "permission_authority.hpp"
#include "shell_adapter.hpp"
#include "shell_vocabulary.hpp"

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
  ostrel::fuzz::make_glib_warnings_fatal();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace ostrel;
  static const config::PermissionAuthority authority(config::build_access_tables());
  static const std::string origin(platform::application_origin());
  const platform::CommandAnswer answer = [](const platform::CommandCall& call) {
    return host::answer_command(authority, origin, call);
  };

  // flags, cmd, frame address, window label
  const auto parts = fuzz::split_input(data, size, 4);
  const std::uint8_t flags = parts[0].empty() ? 0 : static_cast<std::uint8_t>(parts[0][0]);
  platform::ChannelMessage message;
  message.is_object = (flags & 1) != 0;
  if ((flags & 2) != 0) message.command = std::string(parts[1]);
  message.frame_url = std::string(parts[2]);
  const std::string label((flags & 4) != 0 ? std::string_view("main") : parts[3]);

  const std::string text = platform::answer_channel_call(message, label, answer);
  if (!message.is_object || !message.command) {
    fuzz::require(text == platform::kMalformedCall);
    return 0;
  }
  const std::string& key = *message.command;
  const bool refused = text == config::not_allowed_message(key);
  fuzz::require(refused || text == config::not_found_message(key));
  // No key of the tables holds a NUL: such a built-in key is refused whole.
  if (key.starts_with(config::kBuiltinCommandPrefix) && key.find('\0') != std::string::npos) {
    fuzz::require(refused);
  }
  // A page of another origin may call nothing but the channel-data command,
  // which always runs.
  if (config::classify_page_origin(message.frame_url, origin) == config::PageOrigin::remote) {
    fuzz::require(refused == (key != config::kChannelFetchCommand));
  }
  return 0;
}
