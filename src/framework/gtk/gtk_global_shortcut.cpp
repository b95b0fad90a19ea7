// Global shortcuts through keybinder, which grabs the key on the X11 root window. The system
// reports presses only.
#include <gtk/gtk.h>
#include <keybinder.h>

#include <map>

#include "framework/app.h"
#include "framework/gtk/gtk_accelerator.h"
#include "framework/gtk/gtk_facilities.h"

namespace framework::gtk {
namespace {

class KeybinderShortcuts : public GlobalShortcuts {
public:
    explicit KeybinderShortcuts(App& app) : app_(app) {}

    ~KeybinderShortcuts() override {
        for (const auto& [accelerator, shortcut] : bound_) keybinder_unbind_all(accelerator.c_str());
    }

    std::optional<std::string> register_shortcut(const Shortcut& shortcut) override {
        auto accelerator = accelerator_name(shortcut);
        if (!accelerator) return "the shortcut " + shortcut.code + " cannot be mapped to a key";
        if (bound_.count(*accelerator)) return "the shortcut " + *accelerator + " is already registered";
        if (!initialised_) {
            keybinder_init();
            initialised_ = true;
        }
        if (!keybinder_supported()) return "global shortcuts need an X11 display";
        if (!keybinder_bind(accelerator->c_str(), &KeybinderShortcuts::on_key, this))
            return "cannot grab " + *accelerator + "; another program may hold it";
        bound_[*accelerator] = shortcut;
        return std::nullopt;
    }

    void unregister_shortcut(const Shortcut& shortcut) override {
        auto accelerator = accelerator_name(shortcut);
        if (!accelerator || !bound_.erase(*accelerator)) return;
        keybinder_unbind_all(accelerator->c_str());
    }

private:
    static void on_key(const char* keystring, void* self) {
        auto* s = static_cast<KeybinderShortcuts*>(self);
        auto it = s->bound_.find(keystring ? keystring : "");
        if (it == s->bound_.end()) return;
        const auto* settings = s->app_.plugin_settings<plugins::GlobalShortcut>();
        if (!settings || !settings->handler) return;
        // A copy: the handler may unregister the very shortcut it was called for.
        Shortcut shortcut = it->second;
        settings->handler(s->app_, shortcut, ShortcutState::pressed);
    }

    App& app_;
    bool initialised_ = false;
    std::map<std::string, Shortcut> bound_;
};

}  // namespace

std::unique_ptr<GlobalShortcuts> make_global_shortcuts(App& app) {
    return std::make_unique<KeybinderShortcuts>(app);
}

}  // namespace framework::gtk
