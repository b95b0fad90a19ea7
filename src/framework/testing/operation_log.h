#pragma once
// The ordered record of what the shell asked of the testing backend's facilities, so a test can
// check the order of steps, and look at the program's state at any one step.
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace framework::testing {

class OperationLog {
public:
    void add(const std::string& operation) {
        std::function<void(const std::string&)> observer;
        {
            std::lock_guard lock(mutex_);
            entries_.push_back(operation);
            observer = observer_;
        }
        if (observer) observer(operation);
    }
    std::vector<std::string> entries() const {
        std::lock_guard lock(mutex_);
        return entries_;
    }
    /// Called after each operation is recorded, on the thread that asked for it.
    void observe(std::function<void(const std::string&)> observer) {
        std::lock_guard lock(mutex_);
        observer_ = std::move(observer);
    }

private:
    mutable std::mutex mutex_;
    std::vector<std::string> entries_;
    std::function<void(const std::string&)> observer_;
};

}  // namespace framework::testing
