#pragma once
// Shortcut values in the accelerator syntax of GTK and keybinder ("<Ctrl><Alt>n").
#include <optional>
#include <string>

#include "framework/desktop/shortcut.h"

namespace framework::gtk {
/// Nothing for a shortcut without modifiers or a key other than a letter, digit or F1-F24.
std::optional<std::string> accelerator_name(const Shortcut& shortcut);
}  // namespace framework::gtk
