/*
 * Keeps windows, the exit code and logged operations in a shared Record, which a test can fill
 * beforehand and read afterwards. Starting hands the App to the tray and shortcuts; running lets
 * the test act, then drains posted functions on the calling thread until an exit code is set or
 * the queue is empty.
 */
#include "framework/testing/testing_backend.h"

namespace framework::testing {

void TestWindow::dispatch(WindowEvent& e) {
    for (auto& h : handlers_) h(*this, e);
}

// A handler can veto the close through prevent_close; a window already destroyed answers true
// without further events.
bool TestWindow::request_close() {
    if (destroyed_) return true;
    WindowEvent e{WindowEventKind::close_requested};
    dispatch(e);
    if (e.prevent_close) return false;
    // Set before the destroyed event, so a handler that asks to close again gets an answer at once
    // instead of recursing.
    destroyed_ = true;
    visible_ = false;
    WindowEvent gone{WindowEventKind::destroyed};
    dispatch(gone);
    if (app_) app_->forget_window(config_.label);
    return true;
}

void TestWindow::close() {
    log_.push_back("close");
    request_close();
}

void TestWindow::set_focused(bool focused) {
    focused_ = focused;
    WindowEvent e{focused ? WindowEventKind::focused : WindowEventKind::unfocused, focused};
    dispatch(e);
}

StartResult TestingBackend::start(App& app) {
    if (!record_->start_error.empty()) throw BuildError(record_->start_error);
    record_->started = true;
    record_->tray.app = &app;
    record_->shortcuts.app = &app;
    return record_->second_instance ? StartResult::handed_to_running_instance : StartResult::primary;
}

int TestingBackend::run(App& app) {
    if (record_->while_running) record_->while_running(app);
    while (!record_->exit_code) {
        drain();
        if (!record_->exit_code) break;  // nothing left to do: a test loop never blocks
    }
    return record_->exit_code.value_or(0);
}

void TestingBackend::exit(int code) {
    record_->operations.add("exit " + std::to_string(code));
    // The first code wins, though later calls are still logged.
    if (!record_->exit_code) record_->exit_code = code;
}

void TestingBackend::post(std::function<void()> fn) {
    std::lock_guard lock(mutex_);
    queue_.push_back(std::move(fn));
}

void TestingBackend::drain() {
    for (;;) {
        std::function<void()> fn;
        {
            std::lock_guard lock(mutex_);
            if (queue_.empty()) return;
            fn = std::move(queue_.front());
            queue_.pop_front();
        }
        // Called with the mutex released, so fn can post more work without deadlock.
        fn();
    }
}

std::shared_ptr<Window> TestingBackend::create_window(App& app, const WindowConfig& config) {
    record_->operations.add("create_window " + config.label);
    auto w = std::make_shared<TestWindow>(config);
    w->app_ = &app;
    record_->windows.push_back(w);
    return w;
}

BackendFactory backend_factory(std::shared_ptr<TestingBackend::Record> record) {
    return [record] { return std::make_unique<TestingBackend>(record); };
}

// Throws std::bad_cast when the app has another kind of backend.
TestingBackend& backend_of(App& app) { return dynamic_cast<TestingBackend&>(app.backend()); }

}  // namespace framework::testing
