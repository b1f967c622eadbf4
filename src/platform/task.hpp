// Task<T>: a coroutine of the show that can wait for the display.
//
// The driver's operations are coroutines so that a wait for the next display
// tick hands control back to the host instead of blocking inside the show: a
// host resumes the show, lets it run to its next wait, shows what it handed
// over and waits for the tick itself, all on one thread.
//
// A Task starts suspended. Awaited by another Task it runs at once and hands
// its result back to that one when it ends. The outermost Task is started
// with Start() by whoever owns it, and resumed at each tick through the door
// (platform/door.hpp), which knows where the show is waiting.
//
// Control passes between Tasks by plain resume() calls, not by symmetric
// transfer: that needs guaranteed tail calls, which WebAssembly without its
// tail-call extension and a 16-bit DOS build do not have. A Task that ends
// without ever waiting lets its awaiter go on without a resume at all, and
// one that ends later resumes its awaiter from the host's resume, so the
// stack never holds more than the few levels the show nests.
#pragma once

#include <exception>
#include <type_traits>
#include <utility>

#include "platform/coroutine.hpp"

namespace invtro {

template <typename T>
class Task;

namespace detail {

// Out of line on purpose: a resume in tail position inside a coroutine is
// made a guaranteed tail call by clang, which WebAssembly without its
// tail-call extension cannot do.
[[gnu::noinline]] inline void ResumeAwaiter(coro::coroutine_handle<> awaiter) {
  awaiter.resume();
}

template <typename T>
struct TaskResult {
  T value{};
  void return_value(T v) { value = std::move(v); }
};

template <>
struct TaskResult<void> {
  void return_void() {}
};

}  // namespace detail

template <typename T = void>
class [[nodiscard]] Task {
 public:
  struct promise_type : detail::TaskResult<T> {
    coro::coroutine_handle<> continuation;
    bool starting = false;  // inside the awaiter's first resume
    bool endedWhileStarting = false;

    Task get_return_object() {
      return Task(coro::coroutine_handle<promise_type>::from_promise(*this));
    }
    coro::suspend_always initial_suspend() noexcept { return {}; }
    auto final_suspend() noexcept {
      struct Resumer {
        bool await_ready() noexcept { return false; }
        void await_suspend(coro::coroutine_handle<promise_type> self) noexcept {
          promise_type& promise = self.promise();
          if (promise.starting) {
            promise.endedWhileStarting = true;  // the awaiter goes on by itself
          } else if (promise.continuation) {
            detail::ResumeAwaiter(promise.continuation);
          }
        }
        void await_resume() noexcept {}
      };
      return Resumer{};
    }
    // The show is built without exceptions; nothing can arrive here.
    void unhandled_exception() noexcept { std::terminate(); }
  };

  using Handle = coro::coroutine_handle<promise_type>;

  Task() = default;  // no coroutine: Done() at once
  Task(Task&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}
  Task& operator=(Task&& other) noexcept {
    if (this != &other) {
      if (handle_) handle_.destroy();
      handle_ = std::exchange(other.handle_, nullptr);
    }
    return *this;
  }
  Task(const Task&) = delete;
  Task& operator=(const Task&) = delete;
  ~Task() {
    if (handle_) handle_.destroy();
  }

  // Awaited by another Task: run this one, then go on there with its result.
  bool await_ready() const noexcept { return false; }
  bool await_suspend(coro::coroutine_handle<> awaiting) noexcept {
    promise_type& promise = handle_.promise();
    promise.continuation = awaiting;
    promise.starting = true;
    handle_.resume();
    promise.starting = false;
    // Ended already: no suspension. Else it resumes the awaiter when it ends.
    return !promise.endedWhileStarting;
  }
  T await_resume() {
    if constexpr (!std::is_void_v<T>) return std::move(handle_.promise().value);
  }

  // The outermost Task: run it to its first wait (or to its end).
  void Start() { handle_.resume(); }
  bool Done() const { return !handle_ || handle_.done(); }
  // Once Done().
  T Result() requires(!std::is_void_v<T>) { return handle_.promise().value; }

 private:
  explicit Task(Handle handle) : handle_(handle) {}
  Handle handle_;
};

}  // namespace invtro
