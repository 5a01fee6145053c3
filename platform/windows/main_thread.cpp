#include "main_thread.hpp"

#include "system_text.hpp"
#include "text.hpp"

namespace ostrel::platform {
namespace {

constexpr const wchar_t* kClassName = L"ostrel.main-thread";
// The private message that carries a task; its lparam owns the task.
constexpr UINT kRunTask = WM_APP + 1;

}  // namespace

std::variant<std::unique_ptr<MainThread>, Failure> MainThread::create(HINSTANCE instance) {
  // A thread has a message queue from its first call that reads one.
  MSG message;
  PeekMessageW(&message, nullptr, WM_USER, WM_USER, PM_NOREMOVE);

  WNDCLASSEXW window_class{};
  window_class.cbSize = sizeof window_class;
  window_class.lpfnWndProc = window_procedure;
  window_class.hInstance = instance;
  window_class.lpszClassName = kClassName;
  if (RegisterClassExW(&window_class) == 0) {
    return Failure{"the main thread's window class could not be registered: " +
                   system_message(GetLastError())};
  }
  WindowClass registered(instance, kClassName);
  WindowHandle window(
      CreateWindowExW(0, kClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, instance, nullptr));
  if (!window) {
    return Failure{"the main thread's message window could not be created: " +
                   system_message(GetLastError())};
  }
  return std::make_unique<MainThread>(GetCurrentThreadId(), std::move(registered),
                                      std::move(window));
}

MainThread::MainThread(DWORD thread, WindowClass window_class, WindowHandle window)
    : thread_(thread), class_(std::move(window_class)), window_(std::move(window)) {}

MainThread::~MainThread() {
  drop_pending();
  window_.reset();
  // Whatever reached the queue in between went with the window.
}

void MainThread::drop_pending() {
  MSG message;
  while (PeekMessageW(&message, window_.get(), kRunTask, kRunTask, PM_REMOVE)) {
    std::unique_ptr<Task> dropped(reinterpret_cast<Task*>(message.lParam));
  }
}

void MainThread::run(Task task) {
  if (is_current()) {
    task();
    return;
  }
  // Refused, the task is released here, on the caller's thread.
  static_cast<void>(post(task));
}

bool MainThread::post(Task& task) {
  auto owned = std::make_unique<Task>(std::move(task));
  if (!PostMessageW(window_.get(), kRunTask, 0, reinterpret_cast<LPARAM>(owned.get()))) {
    task = std::move(*owned);
    return false;
  }
  static_cast<void>(owned.release());  // the message owns it now
  return true;
}

LRESULT CALLBACK MainThread::window_procedure(HWND window, UINT message, WPARAM wparam,
                                              LPARAM lparam) {
  if (message == kRunTask) {
    std::unique_ptr<Task> task(reinterpret_cast<Task*>(lparam));
    (*task)();
    return 0;
  }
  return DefWindowProcW(window, message, wparam, lparam);
}

}  // namespace ostrel::platform
