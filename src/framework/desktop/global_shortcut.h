#pragma once
// System-wide keyboard shortcuts. Requires the global-shortcut plugin; its handler receives every
// registered shortcut's presses (and releases, where the system reports them) as the very value
// that was registered.
#include <optional>
#include <string>

#include "framework/desktop/shortcut.h"

namespace framework {

class GlobalShortcuts {
public:
    virtual ~GlobalShortcuts() = default;
    /// Answers the failure's text (another program holds the keys, a key the system cannot
    /// grab), or nothing. Main thread only.
    virtual std::optional<std::string> register_shortcut(const Shortcut& shortcut) = 0;
    virtual void unregister_shortcut(const Shortcut& shortcut) = 0;
};

}  // namespace framework
