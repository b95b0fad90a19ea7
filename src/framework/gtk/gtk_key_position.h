#pragma once
// Shortcut values as X keyboard positions: the key's XKB name ("AB06" is the key in the N
// position on any layout) and the modifier set.
#include <optional>
#include <string>

#include "framework/desktop/shortcut.h"

namespace framework::gtk {

struct KeyPosition {
    /// The XKB name of the physical key, four characters at most.
    std::string key;
    unsigned modifiers = 0;
    bool operator==(const KeyPosition&) const = default;
};

/// Nothing for a shortcut without modifiers, with unknown ones, or with a key other than a
/// letter, digit or F1-F24.
std::optional<KeyPosition> key_position(const Shortcut& shortcut);

}  // namespace framework::gtk
