#pragma once
// A task of the async runtime: a coroutine that can await blocking work without holding a
// worker thread (`co_await app.run_blocking(fn)`).
#include <asio/awaitable.hpp>

namespace framework {

template <class T = void>
using Task = asio::awaitable<T>;

}  // namespace framework
