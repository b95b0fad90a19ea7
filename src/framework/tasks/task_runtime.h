#pragma once
// The process-wide async task runtime: a worker pool that runs tasks and a separate pool for
// work that blocks (waiting on a channel, file writes). Made on first use and kept until the
// process ends, so a wait still blocked at exit never holds the exit up.
#include <cstddef>
#include <functional>
#include <future>

#include "framework/tasks/task.h"

namespace framework {

class TaskRuntime {
public:
    static TaskRuntime& global();

    /// Starts `task` on a worker. The future may be dropped: the task runs on regardless.
    std::future<void> spawn(Task<void> task);
    /// Runs `fn` on the blocking pool. The future may be dropped.
    std::future<void> spawn_blocking(std::function<void()> fn);
    /// Runs `fn` on the blocking pool and resumes the awaiting task on its own executor when
    /// `fn` ends; an exception from `fn` is rethrown in the task.
    Task<void> run_blocking(std::function<void()> fn);

    TaskRuntime(std::size_t workers, std::size_t blocking);
    ~TaskRuntime();
    TaskRuntime(const TaskRuntime&) = delete;
    TaskRuntime& operator=(const TaskRuntime&) = delete;

private:
    struct Pools;
    Pools* pools_;
};

}  // namespace framework
