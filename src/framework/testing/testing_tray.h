#pragma once
// The testing tray: menus and icons are records, and the test acts as the user of the tray.
#include <map>
#include <memory>
#include <optional>

#include "framework/desktop/tray.h"
#include "framework/testing/operation_log.h"

namespace framework::testing {

class TestMenu : public Menu {
public:
    explicit TestMenu(std::vector<MenuEntry> entries)
        : entries_(std::make_shared<std::vector<MenuEntry>>(std::move(entries))) {}
    std::shared_ptr<CheckMenuItem> check_item(const std::string& id) const override;
    /// The entries with their current marks.
    const std::vector<MenuEntry>& entries() const { return *entries_; }
    MenuEntry* find(const std::string& id);

private:
    std::shared_ptr<std::vector<MenuEntry>> entries_;
};

struct TestTrayIcon : TrayIcon {
    explicit TestTrayIcon(TrayIconConfig c) : config(std::move(c)) {}
    const std::string& id() const override { return config.id; }
    TestMenu* menu() const { return dynamic_cast<TestMenu*>(config.menu.get()); }
    TrayIconConfig config;
    /// How often the desktop opened the icon's menu.
    int menu_opened = 0;
};

class TestTray : public Tray {
public:
    explicit TestTray(OperationLog& log) : log_(log) {}

    std::shared_ptr<Menu> create_menu(const std::vector<MenuEntry>& entries) override;
    std::shared_ptr<TrayIcon> create_icon(TrayIconConfig config) override;

    TestTrayIcon* icon(const std::string& id) const;

    /// The user picks an item of the icon's menu. A check item flips its mark before the
    /// handler runs, as desktop menus do. Answers false for an unknown or disabled item.
    bool click_item(const std::string& icon_id, const std::string& item_id);
    /// One pointer event on the icon; the menu opens where the desktop would open it.
    void press(const std::string& icon_id, const TrayIconEvent& event);
    /// A whole click: the press, then the release.
    void click(const std::string& icon_id, MouseButton button);

    /// Make the next creation fail with this text.
    std::optional<std::string> fail_menu, fail_icon;
    App* app = nullptr;

private:
    OperationLog& log_;
    std::map<std::string, std::shared_ptr<TestTrayIcon>> icons_;
};

}  // namespace framework::testing
