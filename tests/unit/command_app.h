#pragma once
// An application on the testing backend with the shell's dispatcher, the program's permission
// set and a main window, and a way to call commands as the page bridge delivers them.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "context/context.h"
#include "framework/bridge/page_bridge.h"
#include "framework/bridge/staged_bytes.h"
#include "framework/testing/testing_backend.h"
#include "shell/commands.h"

namespace command_test {

using framework::testing::TestingBackend;
using framework::testing::TestWindow;
using nlohmann::json;

inline constexpr const char* app_page = "app://localhost/index.html";

/// Uploads `bytes` whole for `window_label`, as the bridge script does in pieces; answers the token.
inline std::string upload(const std::string& window_label, const std::vector<std::uint8_t>& bytes) {
    auto& uploads = framework::staged_bytes();
    auto token = uploads.open(window_label, bytes.size()).value();
    if (auto refusal = uploads.append(token, window_label, 0, bytes.data(), bytes.size()))
        throw std::runtime_error(*refusal);
    return token;
}

/// One call's answer, filled in by whichever thread answers.
class Answer {
public:
    void set(bool ok, json value) {
        std::lock_guard lock(mutex_);
        if (!value_) value_ = std::make_pair(ok, std::move(value));
    }
    bool ready() const {
        std::lock_guard lock(mutex_);
        return value_.has_value();
    }
    bool ok() const {
        std::lock_guard lock(mutex_);
        return value_.value().first;
    }
    json value() const {
        std::lock_guard lock(mutex_);
        return value_.value().second;
    }
    /// How often the dispatcher answered the call: the resolver passes on only the first
    /// answer, so the page side alone could never see a second one.
    int count() const {
        std::lock_guard lock(mutex_);
        return resolver_ ? resolver_->answers_given() : 0;
    }
    void watch(framework::InvokeResolver resolver) {
        std::lock_guard lock(mutex_);
        resolver_ = std::move(resolver);
    }

private:
    mutable std::mutex mutex_;
    std::optional<std::pair<bool, json>> value_;
    std::optional<framework::InvokeResolver> resolver_;
};

/// What a call answered, kept apart from the call.
struct Answered {
    bool ok() const { return ok_; }
    const json& value() const { return value_; }
    bool ok_ = false;
    json value_;
};

class CommandApp : public ::testing::Test {
protected:
    void SetUp() override { start(); }

    void TearDown() override {
        // Tasks still running hold the application; let them finish first.
        settle();
        app.reset();
    }

    /// Builds the application; `dispatcher` replaces the shell's.
    void start(framework::InvokeHandler dispatcher = shell::invoke_handler,
               std::optional<framework::ResolvedCapability> capability = std::nullopt) {
        record = std::make_shared<TestingBackend::Record>();
        framework::Builder builder(framework::testing::backend_factory(record));
        builder.plugin(framework::plugins::notifications())
            .plugin(framework::plugins::opener())
            .plugin(framework::plugins::dialog())
            .invoke_handler(std::move(dispatcher))
            .args({})
            .setup([](framework::App& a) -> std::optional<std::string> {
                framework::WindowConfig main;
                main.label = "main";
                main.url = "index.html";
                a.create_window(main);
                return std::nullopt;
            });
        auto context = context::create_context({});
        if (capability) context.capability = *capability;
        app = builder.build(std::move(context));
    }

    /// Posts a message as the bridge script would, from `source`.
    std::shared_ptr<Answer> post(const json& message, framework::MessageSource source = {"main", app_page}) {
        auto answer = std::make_shared<Answer>();
        // The resolver holds the answer only weakly, since the answer keeps the resolver.
        framework::InvokeResolver resolver([weak = std::weak_ptr<Answer>(answer)](bool ok, json value) {
            if (auto answer = weak.lock()) answer->set(ok, std::move(value));
        });
        answer->watch(resolver);
        framework::handle_page_message(*app, source, message.dump(), resolver);
        return answer;
    }

    /// Posts a message text exactly as given (for texts a JSON value cannot dump).
    std::shared_ptr<Answer> post_text(const std::string& text,
                                      framework::MessageSource source = {"main", app_page}) {
        auto answer = std::make_shared<Answer>();
        framework::handle_page_message(
            *app, source, text,
            framework::InvokeResolver([answer](bool ok, json value) { answer->set(ok, std::move(value)); }));
        return answer;
    }

    std::shared_ptr<Answer> call(const std::string& command, json args = json::object(),
                                 framework::MessageSource source = {"main", app_page}) {
        return post({{"cmd", command}, {"args", std::move(args)}, {"key", framework::invoke_key()}},
                    std::move(source));
    }

    /// Runs the main thread's queue until `done` holds (tasks answer from other threads).
    template <class Done>
    bool run_until(Done done, std::chrono::milliseconds limit = std::chrono::seconds(10)) {
        auto deadline = std::chrono::steady_clock::now() + limit;
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            framework::testing::backend_of(*app).drain();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        framework::testing::backend_of(*app).drain();
        return true;
    }

    /// Waits for the answer and checks it arrived.
    Answered answered(const std::shared_ptr<Answer>& answer) {
        if (!run_until([&] { return answer->ready(); })) {
            ADD_FAILURE() << "no answer";
            return {false, "no answer"};
        }
        return {answer->ok(), answer->value()};
    }

    /// Lets work already started finish: drains for a short while.
    void settle() {
        if (!app) return;
        auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(50);
        run_until([&] { return std::chrono::steady_clock::now() > until; });
    }

    TestWindow& window(const std::string& label) const {
        for (auto it = record->windows.rbegin(); it != record->windows.rend(); ++it)
            if ((*it)->label() == label) return **it;
        throw std::runtime_error("no window " + label);
    }
    size_t windows_labelled(const std::string& label) const {
        size_t n = 0;
        for (const auto& w : record->windows) n += w->label() == label;
        return n;
    }
    TestWindow& main() const { return window("main"); }

    std::shared_ptr<TestingBackend::Record> record;
    std::unique_ptr<framework::App> app;
};

}  // namespace command_test
