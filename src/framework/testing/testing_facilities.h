#pragma once
// Recording versions of the small facilities: notifications, autostart, global shortcuts and
// the system opener. Each logs what it was asked and can be told to fail.
#include <optional>
#include <string>
#include <vector>

#include "framework/desktop/autostart.h"
#include "framework/desktop/global_shortcut.h"
#include "framework/desktop/notifications.h"
#include "framework/desktop/opener.h"
#include "framework/testing/operation_log.h"

namespace framework {
class App;
}

namespace framework::testing {

class TestNotifications : public Notifications {
public:
    explicit TestNotifications(OperationLog& log) : log_(log) {}
    std::optional<std::string> show(const std::string& title, const std::string& body) override;

    struct Shown {
        std::string title, body;
        bool operator==(const Shown&) const = default;
    };
    std::vector<Shown> shown() const;
    std::optional<std::string> fail;

private:
    OperationLog& log_;
    mutable std::mutex mutex_;
    std::vector<Shown> shown_;
};

class TestAutostart : public Autostart {
public:
    explicit TestAutostart(OperationLog& log) : log_(log) {}
    AutostartQuery is_enabled() override;
    std::optional<std::string> enable() override;
    std::optional<std::string> disable() override;

    /// Whether the entry exists.
    bool enabled = false;
    /// Make every query, enable or disable fail with this text.
    std::optional<std::string> fail_query, fail_enable, fail_disable;

private:
    OperationLog& log_;
};

class TestGlobalShortcuts : public GlobalShortcuts {
public:
    explicit TestGlobalShortcuts(OperationLog& log) : log_(log) {}
    std::optional<std::string> register_shortcut(const Shortcut& shortcut) override;
    void unregister_shortcut(const Shortcut& shortcut) override;

    /// The user presses or releases a key combination; only registered ones reach the plugin's
    /// handler, as with a real grab. Answers whether it was delivered.
    bool send(const Shortcut& shortcut, ShortcutState state);

    std::vector<Shortcut> registered;
    /// Make registration fail (another program holds the keys).
    std::optional<std::string> fail_register;
    App* app = nullptr;

private:
    OperationLog& log_;
};

class TestOpener : public Opener {
public:
    explicit TestOpener(OperationLog& log) : log_(log) {}
    std::optional<std::string> open_url(const std::string& url) override;

    std::vector<std::string> opened;
    std::optional<std::string> fail;

private:
    OperationLog& log_;
};

}  // namespace framework::testing
