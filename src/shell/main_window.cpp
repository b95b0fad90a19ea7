#include "shell/main_window.h"

#include <algorithm>

#include "framework/protocol/app_protocol.h"
#include "framework/url/url.h"
#include "shell/external_links.h"
#include "shell/settings.h"
#include "shell/state.h"

namespace shell {
namespace {

// The host of the application protocol's own pages (app://localhost).
constexpr std::string_view app_host = "localhost";

}  // namespace

bool starts_hidden(const std::vector<std::string>& args) {
    return std::find(args.begin(), args.end(), "--hidden") != args.end();
}

framework::WindowConfig main_window_config(framework::App& app, bool hidden) {
    framework::WindowConfig main;
    main.label = "main";
    main.url = "index.html";
    main.title = "Marlix Notes";
    main.inner_size = {1200, 800};
    main.min_inner_size = framework::Size{360, 480};
    main.visible = !hidden;
    // Off, so that files and items dropped on the page reach its own drop handling.
    main.drag_drop = false;
    main.on_navigation = [&app](const std::string& target) { return on_main_navigation(app, target); };
    return main;
}

bool is_own_page(const std::string& target) {
    auto parsed = framework::url::parse(target);
    if (!parsed) return false;
    const auto& scheme = parsed->scheme();
    if (scheme == "about" || scheme == "data" || scheme == "blob" || scheme == framework::app_scheme)
        return true;
    if (scheme == "http" || scheme == "https")
        return parsed->has_host() && (parsed->hostname() == "localhost" || parsed->hostname() == app_host);
    return false;
}

bool on_main_navigation(framework::App& app, const std::string& target) {
    if (is_own_page(target)) return true;
    // Anything the opener may not take is only refused.
    if (may_open_externally(target)) (void)app.opener().open_url(target);
    return false;
}

void on_main_window_event(framework::App& app, framework::Window&, framework::WindowEvent& event) {
    if (event.kind != framework::WindowEventKind::close_requested) return;
    auto& state = app.state<State>();
    // The quitting lock is let go at the end of this statement, before the settings lock.
    const bool quitting = *state.quitting.lock();
    if (quitting) return;

    event.prevent_close = true;
    if (auto main = app.get_window("main")) main->hide();

    auto settings = state.settings.lock();
    if (settings->told_about_tray) return;
    // Set before the write and whatever its outcome: the notice is shown once per run even
    // when the file cannot be written.
    settings->told_about_tray = true;
    persist_settings(settings_path(app.config_dir()), *settings);
    (void)app.notifications().show(std::string(tray_notice_title), std::string(tray_notice_body));
}

}  // namespace shell
