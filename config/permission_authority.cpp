/*
 * Owns the access tables in a heap-allocated State and answers each check by handing those tables
 * to check_command_access. The cached scope pointers point into that State, so moving the
 * authority, which moves only state_, keeps them valid.
 */
#include "permission_authority.hpp"

namespace ostrel::config {

struct PermissionAuthority::State {
  AccessTables tables;
  // Derived once: the scope record each scope id resolves to.
  std::map<std::uint64_t, const ScopeRecord*> scope_cache;
};

PermissionAuthority::PermissionAuthority(AccessTables tables) : state_(std::make_unique<State>()) {
  // Stored first, so the cache built below points at the stored records rather than at the
  // argument.
  state_->tables = std::move(tables);
  for (const auto& [id, record] : state_->tables.command_scopes) {
    state_->scope_cache.emplace(id, &record);
  }
}

PermissionAuthority::PermissionAuthority(PermissionAuthority&&) noexcept = default;
PermissionAuthority& PermissionAuthority::operator=(PermissionAuthority&&) noexcept = default;
PermissionAuthority::~PermissionAuthority() = default;

AccessDecision PermissionAuthority::check(std::string_view command_key,
                                          const CallingPage& page) const {
  return check_command_access(state_->tables, command_key, page);
}

const AccessTables& PermissionAuthority::tables() const noexcept { return state_->tables; }

std::size_t PermissionAuthority::scope_cache_size() const noexcept {
  return state_->scope_cache.size();
}

}  // namespace ostrel::config
