/*
 * Starts a POSIX thread with the requested stack size and blocks until it ends; a failing setup
 * step returns its error text and body never runs.
 */
#include "framework/tasks/stack_thread.h"

#include <pthread.h>

#include <cerrno>
#include <cstring>
#include <memory>

namespace framework::detail {
namespace {

std::string system_error(int code) {
    return std::string(std::strerror(code)) + " (os error " + std::to_string(code) + ")";
}

// Nothing here catches, so the function must not throw; run_on_stack_thread catches inside the
// lambda it passes.
void* trampoline(void* arg) {
    (*static_cast<std::function<void()>*>(arg))();
    return nullptr;
}

}  // namespace

std::optional<std::string> run_joined(size_t stack_bytes, std::function<void()> body) {
    pthread_attr_t attr;
    if (int rc = pthread_attr_init(&attr)) return system_error(rc);
    std::unique_ptr<pthread_attr_t, decltype(&pthread_attr_destroy)> guard(&attr, &pthread_attr_destroy);
    if (int rc = pthread_attr_setstacksize(&attr, stack_bytes)) return system_error(rc);
    pthread_t thread;
    // The thread borrows body from this frame, which the join below keeps alive.
    if (int rc = pthread_create(&thread, &attr, &trampoline, &body)) return system_error(rc);
    pthread_join(thread, nullptr);
    return std::nullopt;
}

}  // namespace framework::detail
