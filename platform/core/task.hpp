// A move-only callable, so a task can own what it works on (a request and its
// responder) without the copies std::function would demand.
#pragma once

#include <memory>
#include <type_traits>
#include <utility>

namespace ostrel::platform {

class Task {
 public:
  Task() = default;

  template <typename F>
  requires(!std::is_same_v<std::decay_t<F>, Task> && std::is_invocable_v<std::decay_t<F>&>)
      Task(F&& f)  // NOLINT(google-explicit-constructor): a lambda is a task
      : body_(std::make_unique<Body<std::decay_t<F>>>(std::forward<F>(f))) {}

  Task(Task&&) noexcept = default;
  Task& operator=(Task&&) noexcept = default;

  explicit operator bool() const { return body_ != nullptr; }

  // Runs the task once; an empty task does nothing.
  void operator()() {
    if (body_) body_->run();
  }

 private:
  struct Base {
    virtual ~Base() = default;
    virtual void run() = 0;
  };
  template <typename F>
  struct Body final : Base {
    explicit Body(F&& body) : f(std::move(body)) {}
    explicit Body(const F& body) : f(body) {}
    void run() override { f(); }
    F f;
  };
  std::unique_ptr<Base> body_;
};

}  // namespace ostrel::platform
