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
#include "temp_folder.h"

namespace shell_test {

namespace fs = std::filesystem;
using framework::testing::TestingBackend;

class ShellApp : public ::testing::Test {
protected:
    // The application goes before its folders do.
    void TearDown() override { app.reset(); }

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
        record->config_home = home / "config";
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

    static std::string contents(const fs::path& path) { return test_files::contents(path); }

    test_files::TempFolder folder{"shell-test"};
    const fs::path home = folder.path();
    std::shared_ptr<TestingBackend::Record> record;
    std::unique_ptr<framework::App> app;
};

}  // namespace shell_test
