#pragma once
// The tray menu and the tray icon's handlers.
#include <memory>
#include <string>
#include <vector>

#include "framework/app.h"

namespace shell {

/// The seven entries, top to bottom. "login" is checked when the start-at-sign-in entry is
/// enabled now; a failed query leaves it unchecked.
std::vector<framework::MenuEntry> tray_menu_entries(framework::Autostart& autostart);

/// A click of a menu item, by id; `login` is the menu's "login" check item.
void on_tray_menu_event(framework::App& app, framework::CheckMenuItem& login, const std::string& id);

/// Turns the start-at-sign-in entry over and sets the mark to what the system then reports,
/// so a change that did not happen is not claimed.
void toggle_login(framework::Autostart& autostart, framework::CheckMenuItem& login);

/// A left click (its release) shows the main window; every other pointer event is left to the
/// tray, which opens the menu on a right click.
void on_tray_icon_event(framework::App& app, const framework::TrayIconEvent& event);

}  // namespace shell
