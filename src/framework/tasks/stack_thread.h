#pragma once
// Runs one function on a fresh thread with a given stack size and waits for it.
#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <variant>

namespace framework {

struct ThreadStartError {
    std::string message;  // the system's error text
};
struct ThreadPanicked {
    std::string message;  // what the function threw
};

/// Starts `fn` on a thread with `stack_bytes` of stack and joins it at once.
template <class T>
std::variant<T, ThreadStartError, ThreadPanicked> run_on_stack_thread(size_t stack_bytes,
                                                                      std::function<T()> fn);

namespace detail {
/// Answers the system error text when the thread cannot be started, else nothing.
std::optional<std::string> run_joined(size_t stack_bytes, std::function<void()> body);
}  // namespace detail

template <class T>
std::variant<T, ThreadStartError, ThreadPanicked> run_on_stack_thread(size_t stack_bytes,
                                                                      std::function<T()> fn) {
    std::optional<T> result;
    std::optional<std::string> failure;
    auto start_error = detail::run_joined(stack_bytes, [&] {
        try {
            result.emplace(fn());
        } catch (const std::exception& e) {
            failure = e.what();
        } catch (...) {
            failure = "unknown error";
        }
    });
    if (start_error) return ThreadStartError{*start_error};
    if (failure || !result) return ThreadPanicked{failure.value_or("no result")};
    return std::move(*result);
}

}  // namespace framework
