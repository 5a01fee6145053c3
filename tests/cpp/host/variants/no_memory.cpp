// The program whose context construction asks for more memory than the
// machine can give: a petabyte, beyond any process's address space. It is to
// name the size and abort, not end as a failed start does.
#include <vector>

#include "run_host.hpp"

int main() {
  auto plan = ostrel::host::program_plan();
  plan.context.build = [](ostrel::assets::AssetTable table) {
    std::vector<char> huge;
    huge.reserve(std::size_t{1} << 50);
    // Seen from outside, so the allocation cannot be left out.
    [[maybe_unused]] static const char* volatile escape = nullptr;
    escape = huge.data();
    return ostrel::config::build_application_context(std::move(table));
  };
  ostrel::host::run_host(std::move(plan));
}
