// The way back to the main thread: a message-only window of the loop's
// thread receives a private message that owns a task, and runs it there.
#pragma once

#include <windows.h>

#include <memory>
#include <variant>

#include "handles.hpp"
#include "ostrel/platform/shell.hpp"
#include "task.hpp"

namespace ostrel::platform {

class MainThread {
 public:
  // Made on the thread that runs the loop, which becomes the main thread; it
  // is given a message queue if it has none yet.
  [[nodiscard]] static std::variant<std::unique_ptr<MainThread>, Failure> create(
      HINSTANCE instance);

  // What create() makes: the loop's thread and its message-only window.
  MainThread(DWORD thread, WindowClass window_class, WindowHandle window);
  // Pending tasks are released without running.
  ~MainThread();
  MainThread(const MainThread&) = delete;
  MainThread& operator=(const MainThread&) = delete;

  [[nodiscard]] bool is_current() const { return GetCurrentThreadId() == thread_; }

  // Runs `task` at once on the main thread; from another thread it is queued
  // for the loop. A task that cannot be queued is released where it is.
  void run(Task task);

  // Queues `task` for the loop, from any thread, the main one included, and
  // leaves `task` empty. When the queue refuses it, `task` is left as it was
  // and the answer is false.
  [[nodiscard]] bool post(Task& task);

  // Releases the queued tasks without running them.
  void drop_pending();

 private:
  static LRESULT CALLBACK window_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

  DWORD thread_;
  WindowClass class_;
  WindowHandle window_;
};

}  // namespace ostrel::platform
