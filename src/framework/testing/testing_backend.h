#pragma once
// An in-memory backend for unit tests: windows are records, the event loop is a queue the
// test drains, and everything the shell does is observable.
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "framework/builder.h"
#include "framework/testing/operation_log.h"
#include "framework/testing/testing_dialog.h"
#include "framework/testing/testing_facilities.h"
#include "framework/testing/testing_tray.h"

namespace framework::testing {

class TestWindow : public Window {
public:
    explicit TestWindow(WindowConfig config) : config_(std::move(config)), visible_(config_.visible) {}

    const std::string& label() const override { return config_.label; }
    void show() override { visible_ = true, log_.push_back("show"); }
    void hide() override { visible_ = false, log_.push_back("hide"); }
    void unminimize() override { minimized_ = false, log_.push_back("unminimize"); }
    void set_focus() override { focused_ = true, log_.push_back("set_focus"); }
    bool is_visible() const override { return visible_; }
    bool is_focused() const override { return focused_; }
    void close() override;
    void set_title(const std::string& title) override { config_.title = title; }
    void on_event(std::function<void(Window&, WindowEvent&)> handler) override {
        handlers_.push_back(std::move(handler));
    }
    void request_user_attention() override { log_.push_back("request_user_attention"); }
    void emit(const std::string& event, const nlohmann::json& payload) override {
        emitted.emplace_back(event, payload);
    }
    /// Events sent to the page, in order.
    std::vector<std::pair<std::string, nlohmann::json>> emitted;

    /// What the test does as the user or the system.
    /// The user clicks the close button; answers whether the window really closed.
    bool request_close();
    void set_focused(bool focused);
    /// Navigation as the web view would ask for it; answers whether it is allowed.
    bool navigate(const std::string& url) const {
        return !config_.on_navigation || config_.on_navigation(url);
    }

    const WindowConfig& config() const { return config_; }
    const std::vector<std::string>& log() const { return log_; }
    bool destroyed() const { return destroyed_; }
    size_t event_handlers() const { return handlers_.size(); }
    bool minimized = false;

private:
    void dispatch(WindowEvent& e);
    WindowConfig config_;
    bool visible_;
    bool focused_ = false;
    bool minimized_ = false;
    bool destroyed_ = false;
    std::vector<std::function<void(Window&, WindowEvent&)>> handlers_;
    std::vector<std::string> log_;
    friend class TestingBackend;
    App* app_ = nullptr;
};

class TestingBackend : public Backend {
public:
    struct Record {
        std::vector<std::shared_ptr<TestWindow>> windows;
        std::optional<int> exit_code;
        bool started = false;
        bool second_instance = false;  // make start() act as a second launch
        std::string start_error;       // make start() fail
        /// Runs once the event loop runs, as the user acting on the running program.
        std::function<void(App&)> while_running;

        /// What the backend reports of the platform. No folders unless a test gives them.
        std::string platform_name = "linux";
        std::optional<std::filesystem::path> config_home;
        std::optional<std::filesystem::path> data_home;
        std::vector<std::string> process_arguments;

        /// What the shell asked of the facilities below (and exit), in order.
        OperationLog operations;
        TestTray tray{operations};
        TestNotifications notifications{operations};
        TestAutostart autostart{operations};
        TestGlobalShortcuts shortcuts{operations};
        TestOpener opener{operations};
        TestDialog dialog{operations};
    };

    explicit TestingBackend(std::shared_ptr<Record> record) : record_(std::move(record)) {}

    StartResult start(App& app) override;
    int run(App& app) override;
    void exit(int code) override;
    void post(std::function<void()> fn) override;
    std::shared_ptr<Window> create_window(App& app, const WindowConfig& config) override;
    Tray& tray(App&) override { return record_->tray; }
    Notifications& notifications(App&) override { return record_->notifications; }
    Autostart& autostart(App&) override { return record_->autostart; }
    GlobalShortcuts& global_shortcut(App&) override { return record_->shortcuts; }
    Opener& opener(App&) override { return record_->opener; }
    Dialog& dialog(App&) override { return record_->dialog; }
    std::string platform_name() const override { return record_->platform_name; }
    std::optional<std::filesystem::path> user_config_dir() const override { return record_->config_home; }
    std::optional<std::filesystem::path> user_data_dir() const override { return record_->data_home; }
    std::vector<std::string> process_arguments() const override { return record_->process_arguments; }

    /// Runs every posted function, including ones posted meanwhile.
    void drain();

private:
    std::shared_ptr<Record> record_;
    std::mutex mutex_;
    std::deque<std::function<void()>> queue_;
};

/// A factory that builds a TestingBackend reporting into `record`.
BackendFactory backend_factory(std::shared_ptr<TestingBackend::Record> record);

/// The backend of a built test app.
TestingBackend& backend_of(App& app);

}  // namespace framework::testing
