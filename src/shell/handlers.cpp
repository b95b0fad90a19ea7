#include "shell/handlers.h"

namespace shell {

void show_main(framework::App& app) {
    if (auto main = app.get_window("main")) {
        main->show();
        main->unminimize();
        main->set_focus();
    }
}

void on_second_instance(framework::App& app, const std::vector<std::string>&, const std::string&) {
    show_main(app);
}

void on_quick_note_shortcut(framework::App& app, const framework::Shortcut& expected,
                            const framework::Shortcut& pressed, framework::ShortcutState state) {
    if (state != framework::ShortcutState::pressed || !(pressed == expected)) return;
    show_main(app);
}

}  // namespace shell
