/*
 * Rejects menu entries that could not be told apart by id in a menu event.
 */
#include "framework/desktop/tray.h"

#include <set>

#include "framework/app.h"

namespace framework {

void check_menu_entries(const std::vector<MenuEntry>& entries) {
    std::set<std::string> ids;
    for (const auto& e : entries) {
        // Skipped before the id checks, so the empty ids of separators neither fail nor clash.
        if (e.kind == MenuEntryKind::separator) continue;
        if (e.id.empty()) throw BuildError("the menu item \"" + e.text + "\" has no id");
        if (!ids.insert(e.id).second) throw BuildError("the menu id `" + e.id + "` is used twice");
    }
}

}  // namespace framework
