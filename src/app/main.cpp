#include <cstdlib>
#include <new>

#include "host_main.hpp"
#include "startup.hpp"

namespace ostrel::host {

void host_main(int /*argc*/, char** /*argv*/) { run_host(); }

}  // namespace ostrel::host

int main(int argc, char** argv) {
  try {
    ostrel::host::host_main(argc, argv);
  } catch (const std::bad_alloc&) {
    throw;  // the platform's out-of-memory report, not the start-up's status
  } catch (...) {
    return ostrel::platform::kFailureExitStatus;
  }
}
