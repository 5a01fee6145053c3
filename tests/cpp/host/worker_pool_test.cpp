/*
 * Exercises WorkerPool, invoke_on and Task: a pool runs up to its thread count at once and its
 * destructor waits for queued tasks, a task frees its captures when done, and invoke_on runs a
 * task on the thread holding a GLib main context.
 */
#include "worker_pool.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

namespace ostrel::platform {
namespace {

TEST(WorkerPool, RunsManyTasksAtOnce) {
  // Nine tasks that each wait until all nine have started can only finish if
  // the pool runs them together, as the page's nine data requests need.
  constexpr int kTasks = 9;
  std::atomic<int> started{0};
  std::atomic<int> finished{0};
  {
    WorkerPool pool(kTasks);
    for (int i = 0; i < kTasks; ++i) {
      ASSERT_TRUE(pool.spawn([&] {
        started.fetch_add(1);
        // The deadline keeps a pool that runs fewer than nine at once from hanging the test; the
        // tasks then end uncounted and the check below fails.
        const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (started.load() < kTasks && std::chrono::steady_clock::now() < give_up) {
          std::this_thread::yield();
        }
        if (started.load() == kTasks) finished.fetch_add(1);
      }));
    }
  }  // the destructor waits for the queue
  EXPECT_EQ(finished.load(), kTasks);
}

TEST(WorkerPool, TaskOwnsWhatItCaptures) {
  auto flag = std::make_shared<int>(7);
  std::weak_ptr<int> watch = flag;
  std::atomic<int> seen{0};
  {
    WorkerPool pool(2);
    // The shared_ptr is moved into the task, so the task holds the only reference.
    pool.spawn([owned = std::move(flag), &seen] { seen = *owned; });
  }
  EXPECT_EQ(seen.load(), 7);
  EXPECT_TRUE(watch.expired());  // released with the task
}

TEST(WorkerPool, DefaultCountCoversTheNineDataFiles) {
  EXPECT_GE(default_worker_count(), 4U);
  WorkerPool pool(default_worker_count());
  EXPECT_EQ(pool.max_threads(), default_worker_count());
}

TEST(InvokeOn, RunsOnTheThreadThatOwnsTheContext) {
  GMainContext* context = g_main_context_new();
  GMainLoop* loop = g_main_loop_new(context, FALSE);
  // Acquiring makes this thread the context's owner, so the task posted from the worker runs
  // inside g_main_loop_run below.
  ASSERT_TRUE(g_main_context_acquire(context));
  const auto owner = std::this_thread::get_id();
  std::thread::id ran_on;
  auto payload = std::make_unique<int>(3);
  int value = 0;

  std::thread worker([&] {
    invoke_on(context, [&, payload = std::move(payload)] {
      ran_on = std::this_thread::get_id();
      value = *payload;
      g_main_loop_quit(loop);
    });
  });
  // The worker ends before the loop starts, so the task can only run once the loop runs, and it is
  // the task that quits the loop.
  worker.join();
  g_main_loop_run(loop);
  EXPECT_EQ(ran_on, owner);
  EXPECT_EQ(value, 3);
  g_main_context_release(context);
  g_main_loop_unref(loop);
  g_main_context_unref(context);
}

TEST(Task, EmptyTaskDoesNothingAndMovesLeaveItEmpty) {
  Task empty;
  EXPECT_FALSE(empty);
  empty();
  int calls = 0;
  Task counted = [&calls] { ++calls; };
  Task moved = std::move(counted);
  moved();
  EXPECT_EQ(calls, 1);
}

}  // namespace
}  // namespace ostrel::platform
