#include "shell/setup.h"

#include <algorithm>

namespace shell {

std::optional<std::string> setup(framework::App& app, const framework::Shortcut&) {
    const auto& args = app.args();
    bool hidden = std::find(args.begin(), args.end(), "--hidden") != args.end();
    framework::WindowConfig main;
    main.label = "main";
    main.url = "index.html";
    main.title = "Marlix Notes";
    main.inner_size = {1200, 800};
    main.min_inner_size = framework::Size{360, 480};
    main.visible = !hidden;
    main.drag_drop = false;
    try {
        app.create_window(main);
    } catch (const std::exception& e) {
        return e.what();
    }
    return std::nullopt;
}

}  // namespace shell
