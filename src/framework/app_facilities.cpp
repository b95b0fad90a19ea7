/*
 * Passes each facility request to the backend, after checking that the matching plugin was added.
 */
#include "framework/app.h"

namespace framework {
namespace {

// Aborts through panic, so the backend is not asked for a facility without its plugin.
void require_plugin(const App& app, const std::string& name) {
    if (!app.has_plugin(name)) panic("the " + name + " plugin was not added to the application");
}

}  // namespace

// The tray stands for no plugin and needs no check.
Tray& App::tray() { return backend_->tray(*this); }

Notifications& App::notifications() {
    require_plugin(*this, "notification");
    return backend_->notifications(*this);
}

Autostart& App::autostart() {
    require_plugin(*this, "autostart");
    return backend_->autostart(*this);
}

GlobalShortcuts& App::global_shortcut() {
    require_plugin(*this, "global-shortcut");
    return backend_->global_shortcut(*this);
}

Opener& App::opener() {
    require_plugin(*this, "opener");
    return backend_->opener(*this);
}

}  // namespace framework
