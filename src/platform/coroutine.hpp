// The C++20 coroutine library under one name, `invtro::coro`.
//
// Every compiler the show is built with has coroutines, but not every
// standard library has <coroutine>: the libc++ of the browser build's clang
// still ships them as <experimental/coroutine>. Both spell the same types.
#pragma once

#if __has_include(<coroutine>)
#include <coroutine>
namespace invtro::coro {
using std::coroutine_handle;
using std::suspend_always;
}  // namespace invtro::coro
#else
#include <experimental/coroutine>
namespace invtro::coro {
using std::experimental::coroutine_handle;
using std::experimental::suspend_always;
}  // namespace invtro::coro
#endif
