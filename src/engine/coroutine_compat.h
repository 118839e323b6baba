#pragma once
// C++20 coroutines under one name: `sky::coro` is `std` where the standard library ships
// <coroutine> (g++, newer clang), and `std::experimental` where only the older header exists
// (the clang 14 of Debian's emscripten). The engine writes `coro::coroutine_handle`.
#if __has_include(<coroutine>)
#include <coroutine>
namespace sky {
namespace coro = std;
}
#else
#include <experimental/coroutine>
namespace sky {
namespace coro = std::experimental;
}
#endif
