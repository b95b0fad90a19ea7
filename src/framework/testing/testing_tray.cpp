/*
 * Keeps tray menus and icons as in-memory records and plays the user's part on them. Menu entries
 * live in one shared vector, so a check item handle, its menu and a simulated click see the same
 * marks. Clicks are routed by icon id to that icon's config, whose handlers receive `app`, so the
 * pointer must be set before an event reaches a handler.
 */
#include "framework/testing/testing_tray.h"

#include "framework/app.h"

namespace framework::testing {
namespace {

// A handle onto one entry by index. Sharing ownership of the vector keeps the handle usable after
// the menu is gone.
class TestCheckItem : public CheckMenuItem {
public:
    TestCheckItem(std::shared_ptr<std::vector<MenuEntry>> entries, size_t index)
        : entries_(std::move(entries)), index_(index) {}
    const std::string& id() const override { return (*entries_)[index_].id; }
    bool is_checked() const override { return (*entries_)[index_].checked; }
    void set_checked(bool checked) override { (*entries_)[index_].checked = checked; }

private:
    std::shared_ptr<std::vector<MenuEntry>> entries_;
    size_t index_;
};

}  // namespace

std::shared_ptr<CheckMenuItem> TestMenu::check_item(const std::string& id) const {
    for (size_t i = 0; i < entries_->size(); ++i)
        if ((*entries_)[i].kind == MenuEntryKind::check_item && (*entries_)[i].id == id)
            return std::make_shared<TestCheckItem>(entries_, i);
    return nullptr;
}

MenuEntry* TestMenu::find(const std::string& id) {
    for (auto& e : *entries_)
        if (e.kind != MenuEntryKind::separator && e.id == id) return &e;
    return nullptr;
}

std::shared_ptr<Menu> TestTray::create_menu(const std::vector<MenuEntry>& entries) {
    log_.add("create_menu");
    // The exchange clears the text as it reads it, so one failure spoils one creation and the
    // following call proceeds.
    if (auto error = std::exchange(fail_menu, std::nullopt)) throw BuildError(*error);
    check_menu_entries(entries);
    return std::make_shared<TestMenu>(entries);
}

std::shared_ptr<TrayIcon> TestTray::create_icon(TrayIconConfig config) {
    log_.add("create_tray_icon " + config.id);
    if (auto error = std::exchange(fail_icon, std::nullopt)) throw BuildError(*error);
    if (config.id.empty()) throw BuildError("a tray icon needs an id");
    if (icons_.count(config.id)) throw BuildError("a tray icon with id `" + config.id + "` already exists");
    auto icon = std::make_shared<TestTrayIcon>(std::move(config));
    // The config has been moved into the icon, so the id is read back from there.
    icons_[icon->id()] = icon;
    return icon;
}

TestTrayIcon* TestTray::icon(const std::string& id) const {
    auto it = icons_.find(id);
    return it == icons_.end() ? nullptr : it->second.get();
}

bool TestTray::click_item(const std::string& icon_id, const std::string& item_id) {
    auto* i = icon(icon_id);
    // Each lookup feeds the next: an unknown icon, no menu or an unknown item all end as a null
    // entry.
    auto* menu = i ? i->menu() : nullptr;
    auto* entry = menu ? menu->find(item_id) : nullptr;
    if (!entry || !entry->enabled) return false;
    if (entry->kind == MenuEntryKind::check_item) entry->checked = !entry->checked;
    if (i->config.on_menu_event) i->config.on_menu_event(*app, item_id);
    return true;
}

void TestTray::press(const std::string& icon_id, const TrayIconEvent& event) {
    auto* i = icon(icon_id);
    if (!i) return;
    // Only the release can open the menu, so a whole click counts once.
    bool release = event.kind == TrayIconEventKind::click && event.button_state == MouseButtonState::up;
    if (release && i->config.menu &&
        (event.button == MouseButton::right ||
         (event.button == MouseButton::left && i->config.menu_on_left_click)))
        ++i->menu_opened;
    if (i->config.on_icon_event) i->config.on_icon_event(*app, event);
}

void TestTray::click(const std::string& icon_id, MouseButton button) {
    press(icon_id, {TrayIconEventKind::click, button, MouseButtonState::down});
    press(icon_id, {TrayIconEventKind::click, button, MouseButtonState::up});
}

}  // namespace framework::testing
