/*
 * Answers desktop requests from memory: a call is logged first, then a configured failure text
 * ends it before any state changes, and otherwise the recorded state is updated. An empty optional
 * means success. Simulated key presses take another route, from the registered list to the handler
 * kept in the app's plugin settings.
 */
#include "framework/testing/testing_facilities.h"

#include <algorithm>

#include "framework/app.h"

namespace framework::testing {

std::optional<std::string> TestNotifications::show(const std::string& title, const std::string& body) {
    log_.add("notify " + title);
    // A failed notification is logged but does not join the shown list.
    if (fail) return fail;
    std::lock_guard lock(mutex_);
    shown_.push_back({title, body});
    return std::nullopt;
}

std::vector<TestNotifications::Shown> TestNotifications::shown() const {
    std::lock_guard lock(mutex_);
    return shown_;
}

AutostartQuery TestAutostart::is_enabled() {
    log_.add("autostart.is_enabled");
    if (fail_query) return {false, fail_query};
    return {enabled, std::nullopt};
}

std::optional<std::string> TestAutostart::enable() {
    log_.add("autostart.enable");
    if (fail_enable) return fail_enable;
    enabled = true;
    return std::nullopt;
}

std::optional<std::string> TestAutostart::disable() {
    log_.add("autostart.disable");
    if (fail_disable) return fail_disable;
    enabled = false;
    return std::nullopt;
}

std::optional<std::string> TestGlobalShortcuts::register_shortcut(const Shortcut& shortcut) {
    log_.add("register_shortcut " + shortcut.code);
    if (fail_register) return fail_register;
    // Compared by equality, so this method does not store the same shortcut twice.
    if (std::find(registered.begin(), registered.end(), shortcut) != registered.end())
        return "the shortcut is already registered";
    registered.push_back(shortcut);
    return std::nullopt;
}

void TestGlobalShortcuts::unregister_shortcut(const Shortcut& shortcut) {
    log_.add("unregister_shortcut " + shortcut.code);
    std::erase(registered, shortcut);
}

bool TestGlobalShortcuts::send(const Shortcut& shortcut, ShortcutState state) {
    if (std::find(registered.begin(), registered.end(), shortcut) == registered.end()) return false;
    // The handler is looked up at each delivery; without an app, plugin settings or a handler the
    // key press counts as undelivered.
    const auto* settings = app ? app->plugin_settings<plugins::GlobalShortcut>() : nullptr;
    if (!settings || !settings->handler) return false;
    settings->handler(*app, shortcut, state);
    return true;
}

std::optional<std::string> TestOpener::open_url(const std::string& url) {
    log_.add("open " + url);
    if (fail) return fail;
    opened.push_back(url);
    return std::nullopt;
}

}  // namespace framework::testing
