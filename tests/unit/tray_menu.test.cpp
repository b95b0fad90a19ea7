// The tray menu, the tray icon and the quick-note shortcut.
#include "shell/tray_menu.h"
#include "shell_app.h"

namespace {

namespace fs = std::filesystem;
using Record = framework::testing::TestingBackend::Record;

using framework::MouseButton;
using framework::MouseButtonState;
using framework::ShortcutState;
using framework::TrayIconEvent;
using framework::TrayIconEventKind;
using shell_test::ShellApp;
using Emitted = std::vector<std::pair<std::string, nlohmann::json>>;

TEST_F(ShellApp, MenuItemsShowTheWindowAndSendTheirEvents) {
    const struct {
        const char* id;
        Emitted events;
    } cases[] = {
        {"open", {}},
        {"note", {{"quick-note", nullptr}}},
        {"list", {{"quick-list", nullptr}}},
    };
    for (const auto& c : cases) {
        start({"--hidden"});
        ASSERT_TRUE(record->tray.click_item("main", c.id));
        EXPECT_TRUE(main().is_visible()) << c.id;
        EXPECT_TRUE(main().is_focused()) << c.id;
        EXPECT_EQ(main().emitted, c.events) << c.id;
    }
}

TEST_F(ShellApp, UnknownMenuIdDoesNothing) {
    start({"--hidden"});
    shell::on_tray_menu_event(*app, *tray_icon().menu()->check_item("login"), "open-settings");
    EXPECT_FALSE(main().is_visible());
    EXPECT_TRUE(main().emitted.empty());
    EXPECT_FALSE(record->exit_code);
}

TEST_F(ShellApp, LoginToggleShowsWhatTheSystemReportsAfterwards) {
    const struct {
        const char* name;
        bool enabled_before;
        std::optional<std::string> fail_query, fail_enable, fail_disable;
        bool enabled_after;
        bool checked_after;
    } cases[] = {
        {"turns on", false, {}, {}, {}, true, true},
        {"turns off", true, {}, {}, {}, false, false},
        {"entry cannot be written", false, {}, "read-only folder", {}, false, false},
        {"entry cannot be removed", true, {}, {}, "read-only folder", true, true},
        {"state cannot be told", false, "unreadable entry", {}, {}, true, true},
    };
    for (const auto& c : cases) {
        prepare = [&](Record& r) { r.autostart.enabled = c.enabled_before; };
        start();
        record->autostart.fail_query = c.fail_query;
        record->autostart.fail_enable = c.fail_enable;
        record->autostart.fail_disable = c.fail_disable;
        // The desktop flips the mark on the click; the handler then puts the real state there.
        ASSERT_TRUE(record->tray.click_item("main", "login"));
        EXPECT_EQ(record->autostart.enabled, c.enabled_after) << c.name;
        EXPECT_EQ(tray_icon().menu()->find("login")->checked, c.checked_after) << c.name;
        EXPECT_FALSE(main().emitted.size()) << c.name;
    }
}

TEST_F(ShellApp, OnlyTheReleaseOfALeftClickShowsTheWindow) {
    const struct {
        const char* name;
        std::vector<TrayIconEvent> events;
        bool shown;
        int menu_opened;
    } cases[] = {
        {"left click",
         {{TrayIconEventKind::click, MouseButton::left, MouseButtonState::down},
          {TrayIconEventKind::click, MouseButton::left, MouseButtonState::up}},
         true,
         0},
        {"left press only",
         {{TrayIconEventKind::click, MouseButton::left, MouseButtonState::down}},
         false,
         0},
        {"right click",
         {{TrayIconEventKind::click, MouseButton::right, MouseButtonState::down},
          {TrayIconEventKind::click, MouseButton::right, MouseButtonState::up}},
         false,
         1},
        {"middle click", {{TrayIconEventKind::click, MouseButton::middle, MouseButtonState::up}}, false, 0},
        {"double click",
         {{TrayIconEventKind::double_click, MouseButton::left, MouseButtonState::up}},
         false,
         0},
        {"pointer passing",
         {{TrayIconEventKind::enter}, {TrayIconEventKind::move}, {TrayIconEventKind::leave}},
         false,
         0},
    };
    for (const auto& c : cases) {
        start({"--hidden"});
        for (const auto& e : c.events) record->tray.press("main", e);
        EXPECT_EQ(main().is_visible(), c.shown) << c.name;
        EXPECT_EQ(tray_icon().menu_opened, c.menu_opened) << c.name;
    }
}

TEST_F(ShellApp, ShortcutPressShowsAndSendsQuickNoteOnce) {
    start({"--hidden"});
    ASSERT_TRUE(record->shortcuts.send(shell::quick_note_shortcut(), ShortcutState::pressed));
    EXPECT_TRUE(main().is_visible());
    EXPECT_TRUE(main().is_focused());
    EXPECT_EQ(main().emitted, (Emitted{{"quick-note", nullptr}}));
    record->shortcuts.send(shell::quick_note_shortcut(), ShortcutState::released);
    EXPECT_EQ(main().emitted.size(), 1u);
}

TEST_F(ShellApp, ShortcutHandlerComparesTheWholeValue) {
    using framework::Modifier;
    const framework::Shortcut others[] = {
        {Modifier::ctrl | Modifier::alt | Modifier::shift, "KeyN"},
        {Modifier::ctrl, "KeyN"},
        {Modifier::ctrl | Modifier::alt, "KeyM"},
        {Modifier::ctrl | Modifier::alt, "keyn"},
    };
    start({"--hidden"});
    for (const auto& s : others)
        shell::on_quick_note_shortcut(*app, shell::quick_note_shortcut(), s, ShortcutState::pressed);
    EXPECT_FALSE(main().is_visible());
    EXPECT_TRUE(main().emitted.empty());
}

}  // namespace
