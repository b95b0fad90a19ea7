#include "shell/handlers.h"

namespace shell {

void show_main(framework::App& app) {
    auto main = app.get_window("main");
    if (!main) return;
    // Restore first: showing a minimized window would leave it in the task bar.
    main->unminimize();
    main->show();
    main->set_focus();
}

void open_quick(framework::App& app, const std::string& event) {
    show_main(app);
    // The page's listeners get null: these events carry no payload.
    if (auto main = app.get_window("main")) main->emit(event, nlohmann::json());
}

void on_second_instance(framework::App& app, const std::vector<std::string>&, const std::string&) {
    show_main(app);
}

void on_quick_note_shortcut(framework::App& app, const framework::Shortcut& expected,
                            const framework::Shortcut& pressed, framework::ShortcutState state) {
    if (state != framework::ShortcutState::pressed || !(pressed == expected)) return;
    open_quick(app, "quick-note");
}

}  // namespace shell
