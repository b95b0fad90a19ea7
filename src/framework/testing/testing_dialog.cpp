/*
 * Queues the callbacks of opened save dialogs so that a test can settle them later, oldest first;
 * one mutex guards the queue and the list of names.
 */
#include "framework/testing/testing_dialog.h"

namespace framework::testing {

void TestDialog::save_file(const std::string& default_name,
                           std::function<void(std::optional<SaveLocation>)> done) {
    log_.add("save_dialog " + default_name);
    std::lock_guard lock(mutex_);
    shown_.push_back(default_name);
    open_.push_back(std::move(done));
}

std::vector<std::string> TestDialog::shown() const {
    std::lock_guard lock(mutex_);
    return shown_;
}

std::size_t TestDialog::open_dialogs() const {
    std::lock_guard lock(mutex_);
    return open_.size();
}

bool TestDialog::answer(std::optional<SaveLocation> location) {
    // Moved out under the lock but run after it is released, so the callback may open another
    // dialog without deadlocking on the mutex.
    std::function<void(std::optional<SaveLocation>)> done;
    {
        std::lock_guard lock(mutex_);
        if (open_.empty()) return false;
        done = std::move(open_.front());
        open_.pop_front();
    }
    done(std::move(location));
    return true;
}

}  // namespace framework::testing
