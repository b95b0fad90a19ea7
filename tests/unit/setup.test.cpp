// Setup: the order of its steps, the main window, the tray menu and icon, and its failures.
#include "framework/testing/testing_backend.h"
#include "shell/main_window.h"
#include "shell_app.h"

namespace {

namespace fs = std::filesystem;
using Record = framework::testing::TestingBackend::Record;

using framework::MenuEntry;
using shell_test::ShellApp;

// The observer looks for the state at the moment the shortcut is registered. A press may arrive
// from then on, and its handler would need the state to be in place.
TEST_F(ShellApp, SetupRunsItsStepsInOrderWithStateFirst) {
    bool state_at_shortcut = false;
    prepare = [&](Record& r) {
        r.operations.observe([&](const std::string& op) {
            if (op.starts_with("register_shortcut"))
                state_at_shortcut = r.tray.app && r.tray.app->try_state<shell::State>() != nullptr;
        });
    };
    start();
    EXPECT_TRUE(state_at_shortcut);
    // The whole list is compared, so an extra or repeated step fails too. The autostart query
    // comes before the menu because its result decides the tick on the "login" item.
    EXPECT_EQ(record->operations.entries(),
              (std::vector<std::string>{"register_shortcut KeyN", "create_window main",
                                        "autostart.is_enabled", "create_menu", "create_tray_icon main"}));
    EXPECT_EQ(record->shortcuts.registered, std::vector{shell::quick_note_shortcut()});
    EXPECT_FALSE(*state().quitting.lock());
}

TEST_F(ShellApp, MainWindowHasEveryPropertyOfItsTable) {
    start();
    // Asserted before main() is used, and it also rules out a second window.
    ASSERT_EQ(record->windows.size(), 1u);
    const auto& c = main().config();
    EXPECT_EQ(c.label, "main");
    EXPECT_EQ(c.url, "index.html");
    EXPECT_EQ(c.title, "Marlix Notes");
    EXPECT_EQ(c.inner_size, (framework::Size{1200, 800}));
    EXPECT_EQ(c.min_inner_size, (framework::Size{360, 480}));
    EXPECT_TRUE(c.visible);
    EXPECT_FALSE(c.drag_drop);
    EXPECT_FALSE(c.isolated);
    ASSERT_TRUE(c.on_navigation);
    // The window must refuse to leave for a foreign address, which shows that the navigation hook
    // is not only set but also says no.
    EXPECT_FALSE(main().navigate("https://elsewhere.example/"));
    EXPECT_EQ(main().event_handlers(), 1u);
}

// The argument must match as a whole and in case, but may stand anywhere in the list:
// {"--minimized", "--hidden"} hides the window, "--hidden=1" does not.
TEST_F(ShellApp, OnlyTheExactHiddenArgumentHidesTheWindow) {
    const struct {
        std::vector<std::string> args;
        bool visible;
    } cases[] = {
        {{}, true},
        {{"--hidden"}, false},
        {{"--minimized", "--hidden"}, false},
        {{"--HIDDEN"}, true},
        {{"--hidden=1"}, true},
        {{"--hiddenx"}, true},
        {{" --hidden"}, true},
        {{"-hidden"}, true},
    };
    for (const auto& c : cases) {
        start(c.args);
        EXPECT_EQ(main().is_visible(), c.visible) << ::testing::PrintToString(c.args);
        // The configuration is checked as well as the current state: the window must be created
        // hidden, not shown first and hidden afterwards.
        EXPECT_EQ(main().config().visible, c.visible);
    }
}

TEST_F(ShellApp, TrayHasTheSevenEntriesAndAnIconThatShowsTheMenuOnRightClickOnly) {
    start();
    const auto& icon = tray_icon();
    EXPECT_EQ(icon.config.tooltip, "Marlix Notes");
    EXPECT_FALSE(icon.config.menu_on_left_click);
    ASSERT_TRUE(icon.config.icon);
    // The tray reuses the context's window icon, compared here by its PNG bytes.
    EXPECT_EQ(icon.config.icon->png, context().default_window_icon->png);
    ASSERT_NE(icon.menu(), nullptr);
    // Order and ids both matter, since clicks name an entry by its id, such as "open". The two
    // separators count among the seven.
    EXPECT_EQ(icon.menu()->entries(), (std::vector<MenuEntry>{
                                          MenuEntry::item("open", "Open Marlix Notes"),
                                          MenuEntry::item("note", "New note (Ctrl+Alt+N)"),
                                          MenuEntry::item("list", "New checklist"),
                                          MenuEntry::separator(),
                                          MenuEntry::check_item("login", "Start when I sign in", false),
                                          MenuEntry::separator(),
                                          MenuEntry::item("quit", "Quit Marlix Notes"),
                                      }));
}

// In the last case the entry is enabled but cannot be read: the item must then be unticked and the
// start must still succeed.
TEST_F(ShellApp, LoginItemStartsWithTheAutostartEntrysState) {
    const struct {
        bool enabled;
        std::optional<std::string> query_error;
        bool checked;
    } cases[] = {
        {true, std::nullopt, true},
        {false, std::nullopt, false},
        {true, "cannot read the entry", false},
    };
    for (const auto& c : cases) {
        // The hook captures the case by reference, which holds because start() runs within the
        // same round.
        prepare = [&](Record& r) {
            r.autostart.enabled = c.enabled;
            r.autostart.fail_query = c.query_error;
        };
        start();
        EXPECT_EQ(tray_icon().menu()->find("login")->checked, c.checked) << c.enabled;
    }
}

TEST_F(ShellApp, SettingsComeFromTheConfigurationFolder) {
    // The file has to be in place before start(), as the settings are loaded during the start.
    fs::create_directories(settings_file().parent_path());
    std::ofstream(settings_file()) << R"({"told_about_tray": true})";
    start();
    EXPECT_TRUE(state().settings.lock()->told_about_tray);
}

TEST_F(ShellApp, HeldShortcutLeavesTheStartAndTheTrayWorking) {
    prepare = [](Record& r) { r.shortcuts.fail_register = "another program holds Ctrl+Alt+N"; };
    // Starting hidden makes the last check meaningful: only the click on "open" can have made the
    // window visible.
    start({"--hidden"});
    EXPECT_TRUE(record->shortcuts.registered.empty());
    // Nothing was registered, so the press finds no receiver and send reports false.
    EXPECT_FALSE(record->shortcuts.send(shell::quick_note_shortcut(), framework::ShortcutState::pressed));
    EXPECT_TRUE(record->tray.click_item("main", "open"));
    EXPECT_TRUE(main().is_visible());
}

// Unlike a refused shortcut, a missing menu or icon ends the start with a BuildError that carries
// the backend's text unchanged.
TEST_F(ShellApp, TrayFailuresFailTheSetupWithTheirText) {
    // The loop runs over pointers to members, so each round sets one of the two failure fields
    // through the same assignment.
    for (auto fail : {&framework::testing::TestTray::fail_menu, &framework::testing::TestTray::fail_icon}) {
        prepare = [&](Record& r) { r.tray.*fail = "the tray is gone"; };
        try {
            start();
            ADD_FAILURE() << "setup succeeded";
        } catch (const framework::BuildError& e) {
            EXPECT_STREQ(e.what(), "the tray is gone");
        }
    }
}

}  // namespace
