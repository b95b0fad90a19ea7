/*
 * Builds the tray menu and turns clicks on it and on the icon into actions. The ids given to the
 * entries are the strings the menu handler compares, so they must change together; an unknown id
 * does nothing.
 */
#include "shell/tray_menu.h"

#include "shell/handlers.h"
#include "shell/state.h"

namespace shell {

std::vector<framework::MenuEntry> tray_menu_entries(framework::Autostart& autostart) {
    using framework::MenuEntry;
    const auto login = autostart.is_enabled();
    return {
        MenuEntry::item("open", "Open Marlix Notes"),
        MenuEntry::item("note", "New note (Ctrl+Alt+N)"),
        MenuEntry::item("list", "New checklist"),
        MenuEntry::separator(),
        MenuEntry::check_item("login", "Start when I sign in", !login.error && login.enabled),
        MenuEntry::separator(),
        MenuEntry::item("quit", "Quit Marlix Notes"),
    };
}

void toggle_login(framework::Autostart& autostart, framework::CheckMenuItem& login) {
    // A failed query counts as not enabled, so the click then tries to enable.
    const auto before = autostart.is_enabled();
    bool wanted;
    if (!before.error && before.enabled) {
        (void)autostart.disable();
        wanted = false;
    } else {
        (void)autostart.enable();
        wanted = true;
    }
    const auto after = autostart.is_enabled();
    // Both calls' results are dropped, since the state is asked again; only when that query fails
    // does the mark show what was wanted.
    login.set_checked(after.error ? wanted : after.enabled);
}

void on_tray_menu_event(framework::App& app, framework::CheckMenuItem& login, const std::string& id) {
    if (id == "open") {
        show_main(app);
    } else if (id == "note") {
        open_quick(app, "quick-note");
    } else if (id == "list") {
        open_quick(app, "quick-list");
    } else if (id == "login") {
        toggle_login(app.autostart(), login);
    } else if (id == "quit") {
        *app.state<State>().quitting.lock() = true;
        // The lock taken above is a temporary, released before this call.
        app.exit(0);
    }
}

void on_tray_icon_event(framework::App& app, const framework::TrayIconEvent& event) {
    if (event.kind == framework::TrayIconEventKind::click && event.button == framework::MouseButton::left &&
        event.button_state == framework::MouseButtonState::up)
        show_main(app);
}

}  // namespace shell
