// Task<T>: a coroutine of the show that can wait for the display.
//
// The driver's operations are coroutines so that a wait for the next display
// tick hands control back to the host instead of blocking inside the show: a
// host resumes the show, lets it run to its next wait, shows what it handed
// over and waits for the tick itself, all on one thread.
//
// A Task starts suspended. Awaited by another Task it runs at once and hands
// its result back to that one when it ends; control passes between the two
// by symmetric transfer, so nesting costs no stack. The outermost Task is
// started with Start() by whoever owns it, and resumed at each tick through
// the door (platform/door.hpp), which knows where the show is waiting.
#pragma once

#include <exception>
#include <type_traits>
#include <utility>

#include "platform/coroutine.hpp"

namespace invtro {

template <typename T>
class Task;

namespace detail {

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

    Task get_return_object() {
      return Task(coro::coroutine_handle<promise_type>::from_promise(*this));
    }
    coro::suspend_always initial_suspend() noexcept { return {}; }
    auto final_suspend() noexcept {
      struct Resumer {
        bool await_ready() noexcept { return false; }
        coro::coroutine_handle<> await_suspend(coro::coroutine_handle<promise_type> self) noexcept {
          const coro::coroutine_handle<> next = self.promise().continuation;
          return next ? next : coro::noop_coroutine();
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
  coro::coroutine_handle<> await_suspend(coro::coroutine_handle<> awaiting) noexcept {
    handle_.promise().continuation = awaiting;
    return handle_;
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
