// The shell's asynchronous run time: a pool of worker threads that runs many
// tasks at once, and the way back to the main thread.
#pragma once

#include <glib.h>

#include <memory>

#include "task.hpp"

namespace ostrel::platform {

class WorkerPool {
 public:
  // `threads` workers at most; they are started as tasks arrive.
  explicit WorkerPool(unsigned threads);
  ~WorkerPool();  // waits for the queued tasks to finish

  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  // Queues `task` and returns at once. False when no further worker could be
  // started; the task stays queued for the workers already running.
  bool spawn(Task task);

  [[nodiscard]] unsigned max_threads() const;

 private:
  struct PoolDeleter {
    void operator()(GThreadPool* pool) const;
  };
  std::unique_ptr<GThreadPool, PoolDeleter> pool_;
};

// The number of workers for this machine: every core, and never fewer than
// the nine data files the page asks for at once would like.
[[nodiscard]] unsigned default_worker_count();

// Runs `task` on the thread that owns `context` (the main context when null),
// or at once if the caller already owns it.
void invoke_on(GMainContext* context, Task task);

}  // namespace ostrel::platform
