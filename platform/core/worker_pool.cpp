/*
 * Runs tasks on a GLib thread pool and hands tasks to a main context, passing each one across as a
 * heap-allocated Task whose ownership travels with a raw pointer. spawn allocates the Task and the
 * pool's callback deletes it once it has run. invoke_on allocates it, and GLib's destroy notify
 * deletes it after the one-shot source has run.
 */
#include "worker_pool.hpp"

#include <algorithm>

namespace ostrel::platform {
namespace {

void run_pooled(gpointer data, gpointer /*user_data*/) {
  std::unique_ptr<Task> task(static_cast<Task*>(data));
  (*task)();
}

gboolean run_invoked(gpointer data) {
  (*static_cast<Task*>(data))();
  return G_SOURCE_REMOVE;
}

void drop_invoked(gpointer data) { std::unique_ptr<Task> owned(static_cast<Task*>(data)); }

}  // namespace

void WorkerPool::PoolDeleter::operator()(GThreadPool* pool) const {
  // FALSE, TRUE: freeing waits for the queued tasks to run instead of dropping them.
  g_thread_pool_free(pool, FALSE, TRUE);
}

WorkerPool::WorkerPool(unsigned threads)
    : pool_(g_thread_pool_new(run_pooled, nullptr, static_cast<gint>(std::max(threads, 1U)), FALSE,
                              nullptr)) {}

WorkerPool::~WorkerPool() = default;

bool WorkerPool::spawn(Task task) {
  // GLib queues the task even when it fails to start a further thread, so the
  // queue owns it from here on either way.
  GError* error = nullptr;
  const bool started =
      g_thread_pool_push(pool_.get(), std::make_unique<Task>(std::move(task)).release(), &error);
  g_clear_error(&error);
  return started;
}

unsigned WorkerPool::max_threads() const {
  return static_cast<unsigned>(g_thread_pool_get_max_threads(pool_.get()));
}

// For example, 2 processors give 4 workers and 32 processors give 16.
unsigned default_worker_count() { return std::clamp(g_get_num_processors(), 4U, 16U); }

void invoke_on(GMainContext* context, Task task) {
  auto owned = std::make_unique<Task>(std::move(task));
  g_main_context_invoke_full(context, G_PRIORITY_DEFAULT, run_invoked, owned.release(),
                             drop_invoked);
}

}  // namespace ostrel::platform
