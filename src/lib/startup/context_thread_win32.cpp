#include <windows.h>

#include <algorithm>
#include <charconv>
#include <csignal>
#include <cstdlib>
#include <iterator>
#include <memory>
#include <string>
#include <system_error>
#include <type_traits>

#include "context_thread.hpp"
#include "failed_allocation.hpp"
#include "system_text.hpp"
#include "text/utf8.hpp"

namespace ostrel::host {
namespace {

struct ThreadStart {
  std::wstring name;
  platform::Task body;
};

struct HandleClose {
  void operator()(HANDLE handle) const { CloseHandle(handle); }
};
using OwnedHandle = std::unique_ptr<std::remove_pointer_t<HANDLE>, HandleClose>;

// Older systems lack SetThreadDescription: it is looked up, and a thread
// without a name runs all the same.
using SetThreadDescriptionFn = HRESULT(WINAPI*)(HANDLE, PCWSTR);

void name_this_thread(const std::wstring& name) {
  HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
  if (kernel == nullptr) return;
  const auto set = reinterpret_cast<SetThreadDescriptionFn>(
      reinterpret_cast<void (*)()>(GetProcAddress(kernel, "SetThreadDescription")));
  // A name that could not be set leaves the thread as it is.
  if (set != nullptr) static_cast<void>(set(GetCurrentThread(), name.c_str()));
}

DWORD WINAPI thread_main(void* data) {
  std::unique_ptr<ThreadStart> start(static_cast<ThreadStart*>(data));
  name_this_thread(start->name);
  report_failed_allocations_here();
  start->body();
  return 0;
}

}  // namespace

std::string system_error_text(int error) {
  return platform::system_message(static_cast<DWORD>(error));
}

ThreadOutcome run_on_named_thread(std::string_view name, std::size_t stack_size,
                                  platform::Task body) {
  auto start = std::make_unique<ThreadStart>(ThreadStart{{}, std::move(body)});
  // The names are ASCII; each byte is its own UTF-16 unit.
  start->name.assign(name.begin(), name.end());

  // Reserved, not committed: the stack is used page by page.
  OwnedHandle thread(CreateThread(nullptr, stack_size, thread_main, start.get(),
                                  STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr));
  if (!thread) return {ThreadOutcome::Kind::not_started, static_cast<int>(GetLastError())};
  static_cast<void>(start.release());  // the thread owns it now

  if (WaitForSingleObject(thread.get(), INFINITE) == WAIT_FAILED) {
    return {ThreadOutcome::Kind::wait_failed, static_cast<int>(GetLastError())};
  }
  return {};
}

[[noreturn]] void end_for_failed_allocation(std::size_t size) {
  // No allocation here: the line is put together on the stack and written in
  // one call, and nothing is unwound or released.
  char line[96];
  char* end = line;
  const auto append = [&end, &line](std::string_view part) {
    const std::size_t room = static_cast<std::size_t>(line + sizeof line - end);
    const std::size_t count = part.size() < room ? part.size() : room;
    end = std::copy_n(part.data(), count, end);
  };
  append(kOutOfMemoryLead);
  char digits[24];
  const auto [digits_end, error] = std::to_chars(std::begin(digits), std::end(digits), size);
  if (error == std::errc{}) append({digits, static_cast<std::size_t>(digits_end - digits)});
  append(kOutOfMemoryTail);
  append("\n");
  DWORD written = 0;
  static_cast<void>(WriteFile(GetStdHandle(STD_ERROR_HANDLE), line, static_cast<DWORD>(end - line),
                              &written, nullptr));
  // What abort does, without the run-time library's message box, which a
  // windowed program would show before it ends.
  std::raise(SIGABRT);
  std::_Exit(3);
}

}  // namespace ostrel::host
