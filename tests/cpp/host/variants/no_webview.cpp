// The program on a machine without the web-view run time: the loader looks
// for a library that does not exist.
#include "run_host.hpp"

int main() {
  auto plan = ostrel::host::program_plan();
  plan.shell.webview_library = "libwebkit2gtk-4.1-absent.so.0";
  ostrel::host::run_host(std::move(plan));
}
