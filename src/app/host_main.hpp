// The program's main function, as the platform's start-up code calls it.
#pragma once

namespace ostrel::host {

// Runs the host; the command line is not looked at. Does not return.
[[noreturn]] void host_main(int argc, char** argv);

}  // namespace ostrel::host
