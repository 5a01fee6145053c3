// The program's entry on Windows: a windowed program, with no console.
#include <windows.h>

#include <cstdlib>
#include <new>

#include "host_main.hpp"
#include "startup.hpp"

namespace ostrel::host {

void host_main(int /*argc*/, char** /*argv*/) { run_host(); }

}  // namespace ostrel::host

int WINAPI wWinMain(HINSTANCE /*instance*/, HINSTANCE /*previous*/, PWSTR /*command_line*/,
                    int /*show*/) {
  // The run-time library reports an abort in a message box when the program
  // has no console; its line goes to standard error instead, with every other
  // failure's.
  _set_error_mode(_OUT_TO_STDERR);
  try {
    ostrel::host::host_main(0, nullptr);
  } catch (const std::bad_alloc&) {
    throw;  // the platform's out-of-memory report, not the start-up's status
  } catch (...) {
    return ostrel::platform::kFailureExitStatus;
  }
}
