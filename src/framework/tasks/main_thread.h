#pragma once
// Awaiting work on the main thread from a task: window operations and dialogs live there. The
// task waits on the runtime's blocking pool, so no worker is held meanwhile.
//
// Capturing lambdas passed to these must be named variables, not written inside the co_await
// expression: GCC 12 destroys such a temporary twice.
#include <exception>
#include <functional>
#include <future>
#include <memory>
#include <type_traits>

#include "framework/app.h"
#include "framework/tasks/task.h"

namespace framework {

/// Runs `start(done)` on the main thread; the awaiting task resumes once `done(value)` has
/// been called, from any thread. Only the first `done` counts. An exception thrown by `start`,
/// or a `done` dropped without being called, comes out of the co_await.
template <class R, class Start>
Task<R> main_thread_callback(App& app, Start start) {
    auto result = std::make_shared<std::promise<R>>();
    auto answered = std::make_shared<std::once_flag>();
    auto future = result->get_future();
    std::function<void()> job = [start = std::move(start), result, answered]() mutable {
        try {
            start(std::function<void(R)>([result, answered](R value) {
                std::call_once(*answered, [&] { result->set_value(std::move(value)); });
            }));
        } catch (...) {
            auto error = std::current_exception();
            std::call_once(*answered, [&] { result->set_exception(error); });
        }
    };
    app.post(std::move(job));
    result.reset();
    auto wait = [&future] { return future.get(); };
    co_return co_await App::run_blocking(wait);
}

/// Runs `fn` on the main thread and resumes the awaiting task with its result.
template <class F>
auto on_main_thread(App& app, F fn) -> Task<std::invoke_result_t<F&>> {
    using R = std::invoke_result_t<F&>;
    if constexpr (std::is_void_v<R>) {
        auto start = [fn = std::move(fn)](std::function<void(bool)> done) mutable {
            fn();
            done(true);
        };
        co_await main_thread_callback<bool>(app, std::move(start));
    } else {
        auto start = [fn = std::move(fn)](std::function<void(R)> done) mutable { done(fn()); };
        co_return co_await main_thread_callback<R>(app, std::move(start));
    }
}

}  // namespace framework
