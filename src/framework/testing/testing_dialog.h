#pragma once
// A save dialog the test answers as the user would.
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "framework/desktop/dialog.h"
#include "framework/testing/operation_log.h"

namespace framework::testing {

class TestDialog : public Dialog {
public:
    explicit TestDialog(OperationLog& log) : log_(log) {}
    void save_file(const std::string& default_name,
                   std::function<void(std::optional<SaveLocation>)> done) override;

    /// The default names of every save dialog shown, in order.
    std::vector<std::string> shown() const;
    std::size_t open_dialogs() const;
    /// The user closes the oldest open dialog: choosing `location`, or cancelling with nothing.
    /// Runs the dialog's callback on the calling thread (the test's main thread). False when no
    /// dialog is open.
    bool answer(std::optional<SaveLocation> location);
    /// Choosing a local file.
    bool choose(const std::string& path) { return answer(SaveLocation{path, "file://" + path}); }

private:
    OperationLog& log_;
    mutable std::mutex mutex_;
    std::vector<std::string> shown_;
    std::deque<std::function<void(std::optional<SaveLocation>)>> open_;
};

}  // namespace framework::testing
