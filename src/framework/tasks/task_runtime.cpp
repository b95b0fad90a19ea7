/*
 * Runs coroutines on one thread pool and blocking functions on another, so a task awaiting
 * blocking work suspends and frees its worker. Plain functions are wrapped in a coroutine so that
 * co_spawn can carry their exceptions to the future or the awaiting task.
 */
#include "framework/tasks/task_runtime.h"

#include <algorithm>
#include <asio/co_spawn.hpp>
#include <asio/post.hpp>
#include <asio/thread_pool.hpp>
#include <asio/use_awaitable.hpp>
#include <asio/use_future.hpp>
#include <thread>

namespace framework {
namespace {

// Taking fn by value keeps it in the coroutine frame until it has run.
Task<void> call(std::function<void()> fn) {
    fn();
    co_return;
}

}  // namespace

struct TaskRuntime::Pools {
    Pools(std::size_t workers, std::size_t blocking) : workers(workers), blocking(blocking) {}
    asio::thread_pool workers;
    asio::thread_pool blocking;
};

TaskRuntime::TaskRuntime(std::size_t workers, std::size_t blocking) : pools_(new Pools(workers, blocking)) {}

TaskRuntime::~TaskRuntime() { delete pools_; }

// hardware_concurrency may report 0, hence the floor of two workers.
TaskRuntime& TaskRuntime::global() {
    // Never destroyed: destroying the pools would join threads that may be blocked in a wait
    // nobody will end (an open sign-in window at exit).
    static TaskRuntime* runtime = new TaskRuntime(std::max(2u, std::thread::hardware_concurrency()), 16);
    return *runtime;
}

std::future<void> TaskRuntime::spawn(Task<void> task) {
    // Dropping this future does not wait, unlike one from std::async, but loses an exception the
    // task threw.
    return asio::co_spawn(pools_->workers.get_executor(), std::move(task), asio::use_future);
}

std::future<void> TaskRuntime::spawn_blocking(std::function<void()> fn) {
    return asio::co_spawn(pools_->blocking.get_executor(), call(std::move(fn)), asio::use_future);
}

Task<void> TaskRuntime::run_blocking(std::function<void()> fn) {
    co_await asio::co_spawn(pools_->blocking.get_executor(), call(std::move(fn)), asio::use_awaitable);
}

}  // namespace framework
