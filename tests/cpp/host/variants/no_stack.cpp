// The program whose context thread cannot get its stack: it asks for more
// address space than the machine has.
#include "run_host.hpp"

int main() {
  auto plan = ostrel::host::program_plan();
  plan.context.stack_size = std::size_t{1} << 62;
  ostrel::host::run_host(std::move(plan));
}
