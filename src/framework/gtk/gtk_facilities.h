#pragma once
// Makers of the GTK backend's facilities; the backend creates each one when first asked.
#include <gio/gio.h>

#include <memory>

#include "framework/desktop/autostart.h"
#include "framework/desktop/global_shortcut.h"
#include "framework/desktop/notifications.h"
#include "framework/desktop/opener.h"
#include "framework/desktop/tray.h"

namespace framework {
class App;
}

namespace framework::gtk {

std::unique_ptr<Notifications> make_notifications(GApplication* application);
std::unique_ptr<Opener> make_opener();
std::unique_ptr<Autostart> make_autostart(App& app);
std::unique_ptr<GlobalShortcuts> make_global_shortcuts(App& app);
std::unique_ptr<Tray> make_tray(App& app, GApplication* application);

}  // namespace framework::gtk
