#pragma once

#include <map>
#include <memory>
#include <string_view>

#include "access_check.hpp"
#include "access_tables.hpp"

namespace ostrel::config {

// The shell's view of the access tables: it owns them for the whole run and
// answers every command call from page script. The shell makes every check
// on its main thread, from the command channel's handler, and the tables
// never change after construction, so no lock guards them; concurrent checks
// would only read.
class PermissionAuthority {
 public:
  explicit PermissionAuthority(AccessTables tables);

  PermissionAuthority(PermissionAuthority&&) noexcept;
  PermissionAuthority& operator=(PermissionAuthority&&) noexcept;
  ~PermissionAuthority();

  AccessDecision check(std::string_view command_key, const CallingPage& page) const;

  const AccessTables& tables() const noexcept;
  // One entry per record of the command scope table; this program has none.
  std::size_t scope_cache_size() const noexcept;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace ostrel::config
