// The start: plugin order, hooks, and the three ways a start ends with 101.
#include <gtest/gtest.h>

#include "context/context.h"
#include "framework/tasks/stack_thread.h"
#include "framework/testing/testing_backend.h"
#include "shell/run.h"

namespace {

using framework::testing::TestingBackend;

// The program starts threads of its own (the context thread), so forks must re-run the test.
class RunDeathTest : public ::testing::Test {
protected:
    // Set before each test body, so it holds for every EXPECT_EXIT in the fixture. In this style
    // the child starts the test again from its top, so the statements ahead of a death check run
    // in the child too. gtest restores its flags after each test, so the choice does not leak.
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

// What the running application shows is copied into these locals by the while_running hook and
// compared after run_with has returned. The hook captures them by reference, so they must outlive
// that call.
TEST(Run, WiresPluginsInOrderAndRunsTheLoopUntilTheApplicationExits) {
    auto record = std::make_shared<TestingBackend::Record>();
    std::vector<std::string> plugins;
    std::vector<std::string> autostart_args;
    std::optional<nlohmann::json> app_info;
    record->while_running = [&](framework::App& app) {
        for (const auto& p : app.plugins()) plugins.push_back(p.name);
        // Without the plugin the vector stays empty, and the comparison with "--hidden" below
        // reports it instead of a null dereference.
        if (const auto* autostart = app.plugin_settings<framework::plugins::Autostart>())
            autostart_args = autostart->args;
        // The shortcut plugin's handler is the shell's: the quick-note shortcut opens a note.
        if (const auto* shortcut = app.plugin_settings<framework::plugins::GlobalShortcut>())
            shortcut->handler(app, shell::quick_note_shortcut(), framework::ShortcutState::pressed);
        // The dispatcher is the shell's.
        framework::InvokeRequest request{"app_info"};
        request.window_label = "main";
        // The resolver's first argument is ignored. If it is never called, app_info stays empty
        // and cannot equal the expected object.
        app.invoke_handler()(app, request,
                             framework::InvokeResolver([&](bool, nlohmann::json v) { app_info = v; }));
        // 3 is neither a plain success nor the failure code 101, so getting it back from run_with
        // shows that the application's own exit code is passed on.
        app.exit(3);
    };
    EXPECT_EQ(shell::run_with(framework::testing::backend_factory(record), std::vector<std::string>{}), 3);
    EXPECT_EQ(plugins, (std::vector<std::string>{"single-instance", "notification", "opener", "dialog",
                                                 "autostart", "global-shortcut"}));
    EXPECT_EQ(autostart_args, std::vector<std::string>{"--hidden"});
    EXPECT_EQ(app_info, (nlohmann::json{{"version", "1.0.0"}, {"platform", "linux"}}));
    ASSERT_TRUE(record->started);
    ASSERT_FALSE(record->windows.empty());
    const auto& main = *record->windows.front();
    EXPECT_EQ(main.config().label, "main");
    EXPECT_EQ(main.config().url, "index.html");
    EXPECT_EQ(main.config().title, "Marlix Notes");
    EXPECT_TRUE(main.config().visible);
    // The single event comes from the shortcut handler called in the hook: one press, one
    // "quick-note" with a null payload.
    EXPECT_EQ(main.emitted, (std::vector<std::pair<std::string, nlohmann::json>>{{"quick-note", nullptr}}));
}

TEST(Run, QuickNoteShortcutIsCtrlAltKeyN) {
    auto s = shell::quick_note_shortcut();
    EXPECT_EQ(s.modifiers, framework::Modifier::ctrl | framework::Modifier::alt);
    EXPECT_EQ(s.code, "KeyN");
    EXPECT_EQ(s, shell::quick_note_shortcut());
}

// The expected text says 8MiB although the size asked for is SIZE_MAX / 2, so the message must not
// be built from the argument.
TEST_F(RunDeathTest, ContextThreadThatCannotStartEndsWith101) {
    // No system gives a thread a stack of half the address space.
    EXPECT_EXIT(shell::create_context_or_exit(SIZE_MAX / 2, [] { return framework::Context{}; }),
                testing::ExitedWithCode(101),
                "^unable to create thread with 8MiB stack: .+\\(os error [0-9]+\\)");
}

// Here the 8 MiB thread does start and the callable throws. An exception that escaped a
// std::thread would end the process by a signal, which ExitedWithCode does not accept.
TEST_F(RunDeathTest, ContextCreationThatFailsEndsWith101) {
    EXPECT_EXIT(shell::create_context_or_exit(
                    8 << 20, []() -> framework::Context { throw std::runtime_error("boom"); }),
                testing::ExitedWithCode(101), "the generated application context panicked during creation");
}

TEST_F(RunDeathTest, BuildFailureEndsWith101AndLeavesNoWindow) {
    auto record = std::make_shared<TestingBackend::Record>();
    framework::Builder builder(framework::testing::backend_factory(record));
    builder.args({}).setup([](framework::App&) { return std::optional<std::string>("the tray is gone"); });
    EXPECT_EXIT(shell::build_or_exit(builder, framework::Context{}), testing::ExitedWithCode(101),
                "^error while running Marlix Notes: the tray is gone");
    // The setup callback would still fail with the tray text, so expecting the display text also
    // proves that the start error is reported before setup is run.
    record->start_error = "cannot open the display";
    EXPECT_EXIT(shell::build_or_exit(builder, framework::Context{}), testing::ExitedWithCode(101),
                "^error while running Marlix Notes: cannot open the display");
}

TEST_F(RunDeathTest, SecondInstanceEndsWithZeroBeforeSetup) {
    auto record = std::make_shared<TestingBackend::Record>();
    record->second_instance = true;
    framework::Builder builder(framework::testing::backend_factory(record));
    builder.args({}).setup([](framework::App&) -> std::optional<std::string> {
        std::abort();  // setup must never run in a second instance
    });
    // The abort in setup would end the child by a signal, not with code 0. The empty pattern
    // accepts whatever is on stderr.
    EXPECT_EXIT(builder.build(framework::Context{}), testing::ExitedWithCode(0), "");
}

TEST(StackThread, RunsOnTheRequestedStack) {
    auto r = framework::run_on_stack_thread<int>(8 << 20, [] {
        // Deep enough to overflow a small default stack in an unoptimised build.
        volatile char big[4 << 20];
        // The write to a volatile array keeps its 4 MiB, half of the requested stack, from being
        // optimised away. The result is 1 + 41 = 42.
        big[0] = 1;
        return big[0] + 41;
    });
    ASSERT_TRUE(std::holds_alternative<int>(r));
    EXPECT_EQ(std::get<int>(r), 42);
}

}  // namespace
