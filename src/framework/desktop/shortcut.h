#pragma once
#include <string>

namespace framework {

enum Modifier : unsigned {
    ctrl = 1u << 0,
    alt = 1u << 1,
    shift = 1u << 2,
    super = 1u << 3,
};

/// A global shortcut: a modifier set and a physical key named by its UI Events code ("KeyN").
/// Compared as a whole value; the backend maps it to whatever the system uses.
struct Shortcut {
    unsigned modifiers = 0;
    std::string code;
    bool operator==(const Shortcut&) const = default;
};

enum class ShortcutState { pressed, released };

}  // namespace framework
