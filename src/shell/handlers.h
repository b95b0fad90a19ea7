#pragma once
#include <string>
#include <vector>

#include "framework/app.h"

namespace shell {

/// Brings the main window forward: restored, shown, focused. Does nothing without one.
void show_main(framework::App& app);

/// Shows the main window, then sends `event` ("quick-note" or "quick-list") to its page.
void open_quick(framework::App& app, const std::string& event);

/// A second launch of the program reaches the running one here; whatever its arguments, it
/// only brings the main window forward.
void on_second_instance(framework::App& app, const std::vector<std::string>& args, const std::string& cwd);

/// The global shortcut facility reports every press and release here.
void on_quick_note_shortcut(framework::App& app, const framework::Shortcut& expected,
                            const framework::Shortcut& pressed, framework::ShortcutState state);

}  // namespace shell
