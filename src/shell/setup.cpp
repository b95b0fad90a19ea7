#include "shell/setup.h"

#include "shell/main_window.h"
#include "shell/settings.h"
#include "shell/state.h"
#include "shell/tray_menu.h"

namespace shell {

std::optional<std::string> setup(framework::App& app, const framework::Shortcut& quick_note) {
    // State comes first: every handler attached below may look it up.
    app.manage(std::make_shared<State>(load_settings(settings_path(app.config_dir()))));

    // Another program may hold the keys; the program then simply has no shortcut.
    (void)app.global_shortcut().register_shortcut(quick_note);

    const bool hidden = starts_hidden(app.args());
    std::shared_ptr<framework::Window> main;
    try {
        main = app.create_window(main_window_config(app, hidden));
    } catch (const std::exception& e) {
        return e.what();
    }
    main->on_event([&app](framework::Window& window, framework::WindowEvent& event) {
        on_main_window_event(app, window, event);
    });

    try {
        auto& tray = app.tray();
        auto menu = tray.create_menu(tray_menu_entries(app.autostart()));
        std::shared_ptr<framework::CheckMenuItem> login = menu->check_item("login");
        if (!login) return "the tray menu has no \"login\" item";

        framework::TrayIconConfig icon;
        icon.id = "main";
        icon.icon = app.context().default_window_icon;
        icon.tooltip = "Marlix Notes";
        icon.menu = menu;
        icon.menu_on_left_click = false;
        icon.on_menu_event = [login](framework::App& app, const std::string& id) {
            on_tray_menu_event(app, *login, id);
        };
        icon.on_icon_event = on_tray_icon_event;
        // The tray keeps the icon for the life of the process.
        tray.create_icon(std::move(icon));
    } catch (const std::exception& e) {
        return e.what();
    }
    return std::nullopt;
}

}  // namespace shell
