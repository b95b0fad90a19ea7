#pragma once
#include <string>
#include <vector>

#include "framework/app.h"

namespace shell {

/// Brings the main window forward: shown, restored, focused.
void show_main(framework::App& app);

/// A second launch of the program reaches the running one here.
void on_second_instance(framework::App& app, const std::vector<std::string>& args, const std::string& cwd);

/// The global shortcut facility reports every press and release here.
void on_quick_note_shortcut(framework::App& app, const framework::Shortcut& expected,
                            const framework::Shortcut& pressed, framework::ShortcutState state);

}  // namespace shell
