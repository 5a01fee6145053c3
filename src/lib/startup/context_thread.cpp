/*
 * Runs a task on a new thread with a chosen name and stack size and waits for it to end, and ends
 * the process after a failed allocation without allocating. The name and task travel to the thread
 * in one heap block, whose ownership passes to the thread only once creation succeeds.
 */
#include "context_thread.hpp"

#include <pthread.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <system_error>

#include "failed_allocation.hpp"

namespace ostrel::host {
namespace {

struct ThreadStart {
  std::string name;
  platform::Task body;
};

void* thread_main(void* data) {
  // Takes over the block handed in by run_on_named_thread, so it is freed when the body returns.
  std::unique_ptr<ThreadStart> start(static_cast<ThreadStart*>(data));
  pthread_setname_np(pthread_self(), start->name.c_str());
  report_failed_allocations_here();
  start->body();
  return nullptr;
}

struct AttrDestroy {
  void operator()(pthread_attr_t* attr) const { pthread_attr_destroy(attr); }
};

}  // namespace

std::string system_error_text(int error) {
  return std::system_category().message(error) + " (os error " + std::to_string(error) + ")";
}

ThreadOutcome run_on_named_thread(std::string_view name, std::size_t stack_size,
                                  platform::Task body) {
  pthread_attr_t attr_storage;
  if (const int error = pthread_attr_init(&attr_storage); error != 0) {
    return {ThreadOutcome::Kind::not_started, error};
  }
  // Destroys the attributes on every return below, now that init has succeeded.
  std::unique_ptr<pthread_attr_t, AttrDestroy> attr(&attr_storage);
  if (const int error = pthread_attr_setstacksize(attr.get(), stack_size); error != 0) {
    return {ThreadOutcome::Kind::not_started, error};
  }

  // The system keeps 15 bytes of a thread's name.
  auto start =
      std::make_unique<ThreadStart>(ThreadStart{std::string(name.substr(0, 15)), std::move(body)});
  pthread_t thread;
  if (const int error = pthread_create(&thread, attr.get(), thread_main, start.get()); error != 0) {
    return {ThreadOutcome::Kind::not_started, error};
  }
  // Released only after a successful create; on failure `start` still frees the block on return.
  static_cast<void>(start.release());  // the thread owns it now

  if (const int error = pthread_join(thread, nullptr); error != 0) {
    return {ThreadOutcome::Kind::wait_failed, error};
  }
  return {};
}

[[noreturn]] void end_for_failed_allocation(std::size_t size) {
  // No allocation here: the text is formatted into the stack, written in one
  // call, and nothing is unwound or released.
  char line[96];
  const int length = std::snprintf(line, sizeof line, "%s%zu%s\n", kOutOfMemoryLead.data(), size,
                                   kOutOfMemoryTail.data());
  // A negative snprintf result means nothing is written before aborting.
  if (length > 0) {
    static_cast<void>(::write(STDERR_FILENO, line, static_cast<std::size_t>(length)));
  }
  std::abort();
}

}  // namespace ostrel::host
