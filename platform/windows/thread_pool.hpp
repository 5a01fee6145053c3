// The shell's worker threads: a pool of the system's of its own, which runs
// many tasks at once and is waited for when it is released.
#pragma once

#include <windows.h>

#include <functional>
#include <memory>
#include <variant>

#include "ostrel/platform/shell.hpp"
#include "task.hpp"

namespace ostrel::platform {

// Every core, and never fewer than the nine data files the page asks for at
// once.
[[nodiscard]] unsigned worker_thread_count();

class ThreadPool {
 public:
  // `threads` run at once. `fallback` takes a task no worker can be given
  // (the main thread's queue, in the shell), so that no task is ever lost;
  // without one the task runs at once on the calling thread.
  [[nodiscard]] static std::variant<std::unique_ptr<ThreadPool>, Failure> create(
      unsigned threads, std::function<void(Task)> fallback);

  // Finishes, then releases the system's pool.
  ~ThreadPool();
  ThreadPool(const ThreadPool&) = delete;
  ThreadPool& operator=(const ThreadPool&) = delete;

  // Queues `task` and returns at once; from any thread, a worker's included.
  void submit(Task task);

  // Waits for every task submitted so far, and for those they submit while
  // it waits, to finish; later tasks go to the fallback.
  void finish();

  struct State;
  ThreadPool(std::unique_ptr<State> state, std::function<void(Task)> fallback);

 private:
  void hand_to_fallback(Task task);

  std::unique_ptr<State> state_;
  std::function<void(Task)> fallback_;
};

}  // namespace ostrel::platform
