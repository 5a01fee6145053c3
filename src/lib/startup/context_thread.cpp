#include "context_thread.hpp"

#include <pthread.h>

#include <cstring>
#include <memory>
#include <system_error>

namespace ostrel::host {
namespace {

struct ThreadStart {
  std::string name;
  platform::Task body;
};

void* thread_main(void* data) {
  std::unique_ptr<ThreadStart> start(static_cast<ThreadStart*>(data));
  pthread_setname_np(pthread_self(), start->name.c_str());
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
  static_cast<void>(start.release());  // the thread owns it now

  if (const int error = pthread_join(thread, nullptr); error != 0) {
    return {ThreadOutcome::Kind::wait_failed, error};
  }
  return {};
}

}  // namespace ostrel::host
