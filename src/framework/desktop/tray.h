#pragma once
// Tray icons and their menus. A menu is described by its entries, built once, and then handed to
// a tray icon; check items keep a live handle so a handler can set their mark later.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "framework/context.h"

namespace framework {

class App;

enum class MenuEntryKind { item, check_item, separator };

struct MenuEntry {
    MenuEntryKind kind = MenuEntryKind::item;
    /// What the menu-event handler receives; empty for separators.
    std::string id;
    std::string text;
    bool enabled = true;
    /// The initial mark of a check item.
    bool checked = false;

    static MenuEntry item(std::string id, std::string text) {
        return {MenuEntryKind::item, std::move(id), std::move(text)};
    }
    static MenuEntry check_item(std::string id, std::string text, bool checked) {
        return {MenuEntryKind::check_item, std::move(id), std::move(text), true, checked};
    }
    static MenuEntry separator() { return {MenuEntryKind::separator, {}, {}}; }
    bool operator==(const MenuEntry&) const = default;
};

/// A check item of a built menu. Setting the mark from code does not count as a click.
class CheckMenuItem {
public:
    virtual ~CheckMenuItem() = default;
    virtual const std::string& id() const = 0;
    virtual bool is_checked() const = 0;
    virtual void set_checked(bool checked) = 0;
};

class Menu {
public:
    virtual ~Menu() = default;
    /// The check item with that id, or nullptr.
    virtual std::shared_ptr<CheckMenuItem> check_item(const std::string& id) const = 0;
};

enum class MouseButton { left, right, middle };
enum class MouseButtonState { up, down };
enum class TrayIconEventKind { click, double_click, enter, move, leave };

struct TrayIconEvent {
    TrayIconEventKind kind = TrayIconEventKind::click;
    MouseButton button = MouseButton::left;
    MouseButtonState button_state = MouseButtonState::up;
    bool operator==(const TrayIconEvent&) const = default;
};

struct TrayIconConfig {
    std::string id;
    /// Without one the backend uses the desktop's icon of the application.
    std::optional<Icon> icon;
    std::string tooltip;
    std::shared_ptr<Menu> menu;
    /// Off: a left click goes to the icon handler only and the menu opens on a right click.
    bool menu_on_left_click = true;
    std::function<void(App&, const std::string& item_id)> on_menu_event;
    std::function<void(App&, const TrayIconEvent&)> on_icon_event;
};

class TrayIcon {
public:
    virtual ~TrayIcon() = default;
    virtual const std::string& id() const = 0;
};

/// Tray icons live for the process once created: the facility keeps them, so a caller may drop
/// its handle. Main thread only.
class Tray {
public:
    virtual ~Tray() = default;
    /// Throws BuildError for entries that cannot form a menu (an item without an id, an id twice).
    virtual std::shared_ptr<Menu> create_menu(const std::vector<MenuEntry>& entries) = 0;
    /// Throws BuildError when the icon cannot be made (an id in use, an icon that does not decode).
    virtual std::shared_ptr<TrayIcon> create_icon(TrayIconConfig config) = 0;
};

/// The checks every backend applies to a menu's entries; throws BuildError.
void check_menu_entries(const std::vector<MenuEntry>& entries);

}  // namespace framework
