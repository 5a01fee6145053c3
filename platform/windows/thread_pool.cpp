#include "thread_pool.hpp"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "system_text.hpp"
#include "text.hpp"

namespace ostrel::platform {
namespace {

constexpr unsigned kAtOnce = 9;
constexpr unsigned kMostThreads = 16;

}  // namespace

struct ThreadPool::State {
  PTP_POOL pool = nullptr;
  PTP_CLEANUP_GROUP group = nullptr;
  TP_CALLBACK_ENVIRON environment{};
  // The tasks handed to the system and not yet done; `finishing` turns new
  // ones away once the pool is being waited for.
  std::mutex lock;
  std::condition_variable idle;
  std::size_t pending = 0;
  bool finishing = false;

  State() { InitializeThreadpoolEnvironment(&environment); }
  ~State() {
    if (group != nullptr) {
      // Every callback has left the task's code by now; this waits for them
      // to return to the pool.
      CloseThreadpoolCleanupGroupMembers(group, FALSE, nullptr);
      CloseThreadpoolCleanupGroup(group);
    }
    DestroyThreadpoolEnvironment(&environment);
    if (pool != nullptr) CloseThreadpool(pool);
  }
  State(const State&) = delete;
  State& operator=(const State&) = delete;

  void done_one() {
    // Notified under the lock: the waiter cannot release this state before
    // the call is over.
    const std::lock_guard held(lock);
    --pending;
    if (pending == 0) idle.notify_all();
  }
};

namespace {

struct Submitted {
  ThreadPool::State* state;
  Task task;
};

void CALLBACK run_task(PTP_CALLBACK_INSTANCE /*instance*/, void* context) {
  std::unique_ptr<Submitted> submitted(static_cast<Submitted*>(context));
  ThreadPool::State* state = submitted->state;
  submitted->task();
  submitted.reset();  // what the task owns goes before the pool is told
  state->done_one();
}

}  // namespace

unsigned worker_thread_count() {
  return std::clamp(std::thread::hardware_concurrency(), kAtOnce, kMostThreads);
}

std::variant<std::unique_ptr<ThreadPool>, Failure> ThreadPool::create(
    unsigned threads, std::function<void(Task)> fallback) {
  auto state = std::make_unique<State>();
  state->pool = CreateThreadpool(nullptr);
  if (state->pool == nullptr) {
    return Failure{"the worker threads could not be created: " + system_message(GetLastError())};
  }
  threads = std::max(threads, 1U);
  SetThreadpoolThreadMaximum(state->pool, threads);
  // Started at once, so that tasks that wait on each other all run.
  if (!SetThreadpoolThreadMinimum(state->pool, threads)) {
    return Failure{"the worker threads could not be started: " + system_message(GetLastError())};
  }
  state->group = CreateThreadpoolCleanupGroup();
  if (state->group == nullptr) {
    return Failure{"the worker threads could not be grouped: " + system_message(GetLastError())};
  }
  SetThreadpoolCallbackPool(&state->environment, state->pool);
  SetThreadpoolCallbackCleanupGroup(&state->environment, state->group, nullptr);
  return std::make_unique<ThreadPool>(std::move(state), std::move(fallback));
}

ThreadPool::ThreadPool(std::unique_ptr<State> state, std::function<void(Task)> fallback)
    : state_(std::move(state)), fallback_(std::move(fallback)) {}

ThreadPool::~ThreadPool() { finish(); }

void ThreadPool::submit(Task task) {
  bool finished = false;
  {
    const std::lock_guard held(state_->lock);
    finished = state_->finishing && state_->pending == 0;
    if (!finished) ++state_->pending;
  }
  if (finished) {
    hand_to_fallback(std::move(task));
    return;
  }
  auto submitted = std::make_unique<Submitted>(Submitted{state_.get(), std::move(task)});
  if (TrySubmitThreadpoolCallback(run_task, submitted.get(), &state_->environment)) {
    static_cast<void>(submitted.release());  // the callback owns it now
    return;
  }
  // The system could not take it: it runs elsewhere rather than never.
  Task refused = std::move(submitted->task);
  state_->done_one();
  hand_to_fallback(std::move(refused));
}

void ThreadPool::finish() {
  std::unique_lock held(state_->lock);
  state_->finishing = true;
  state_->idle.wait(held, [this] { return state_->pending == 0; });
}

void ThreadPool::hand_to_fallback(Task task) {
  if (fallback_) {
    fallback_(std::move(task));
  } else {
    task();
  }
}

}  // namespace ostrel::platform
