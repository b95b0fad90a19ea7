#pragma once
// A shell application on the testing backend, wired by the program's own builder, with private
// configuration folders.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "framework/testing/testing_backend.h"
#include "shell/handlers.h"
#include "shell/run.h"
#include "shell/setup.h"
#include "shell/state.h"

namespace shell_test {

namespace fs = std::filesystem;
using framework::testing::TestingBackend;

class ShellApp : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "shell-test-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        home = pattern;
        if (const char* old = getenv("XDG_CONFIG_HOME")) saved_config_home = old;
        setenv("XDG_CONFIG_HOME", (home / "config").c_str(), 1);
    }

    void TearDown() override {
        app.reset();
        if (saved_config_home)
            setenv("XDG_CONFIG_HOME", saved_config_home->c_str(), 1);
        else
            unsetenv("XDG_CONFIG_HOME");
        std::error_code ignored;
        fs::remove_all(home, ignored);
    }

    static framework::Context context() {
        framework::Context c;
        c.identity = {"Marlix Notes", "marlix-notes", "1.0.0", "uk.marlix.notes"};
        c.default_window_icon = framework::Icon{{0x89, 'P', 'N', 'G'}};
        return c;
    }

    /// Builds a fresh application (a new run of the program) over the same folders.
    void start(std::vector<std::string> args = {}) {
        app.reset();
        record = std::make_shared<TestingBackend::Record>();
        prepare(*record);
        auto builder = shell::program_builder(framework::testing::backend_factory(record));
        builder.args(std::move(args));
        app = builder.build(context());
    }

    /// Runs before setup, to arrange the facilities of the next start.
    std::function<void(TestingBackend::Record&)> prepare = [](TestingBackend::Record&) {};

    framework::testing::TestWindow& main() const { return *record->windows.at(0); }
    shell::State& state() const { return app->state<shell::State>(); }
    framework::testing::TestTrayIcon& tray_icon() const { return *record->tray.icon("main"); }
    fs::path settings_file() const { return home / "config" / "uk.marlix.notes" / "settings.json"; }

    static std::string contents(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    fs::path home;
    std::optional<std::string> saved_config_home;
    std::shared_ptr<TestingBackend::Record> record;
    std::unique_ptr<framework::App> app;
};

}  // namespace shell_test
