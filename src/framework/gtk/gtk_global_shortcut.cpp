// Global shortcuts as passive key grabs on the X11 root window. A shortcut names a physical
// key, so the grab is made on the key code at that position, whatever symbol the current
// layout puts there (on a Dvorak or a Cyrillic layout the N position still is the shortcut).
// The system reports presses only.
#include <cstring>
#include <vector>

#include "framework/app.h"
#include "framework/gtk/gtk_facilities.h"
#include "framework/gtk/gtk_key_position.h"

// Last: Xlib's macros (None, Success, Bool...) would clash with the headers above.
#include <X11/XKBlib.h>
#include <X11/keysym.h>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>

namespace framework::gtk {
namespace {

constexpr unsigned modifier_bits =
    ShiftMask | LockMask | ControlMask | Mod1Mask | Mod2Mask | Mod3Mask | Mod4Mask | Mod5Mask;

/// The key code of the key XKB names `name`, or 0.
KeyCode key_code_named(Display* x, const std::string& name) {
    XkbDescPtr keyboard = XkbGetMap(x, 0, XkbUseCoreKbd);
    if (!keyboard) return 0;
    KeyCode found = 0;
    if (XkbGetNames(x, XkbKeyNamesMask, keyboard) == Success && keyboard->names && keyboard->names->keys) {
        for (int code = keyboard->min_key_code; code <= keyboard->max_key_code && !found; ++code)
            if (std::strncmp(keyboard->names->keys[code].name, name.c_str(), XkbKeyNameLength) == 0)
                found = static_cast<KeyCode>(code);
    }
    XkbFreeKeyboard(keyboard, 0, True);
    return found;
}

unsigned modifier_of(Display* x, KeySym key, unsigned usual) {
    unsigned mask = XkbKeysymToModifiers(x, key);
    return mask ? mask : usual;
}

unsigned x_modifiers(Display* x, unsigned modifiers) {
    unsigned mask = 0;
    if (modifiers & ctrl) mask |= ControlMask;
    if (modifiers & shift) mask |= ShiftMask;
    if (modifiers & alt) mask |= modifier_of(x, XK_Alt_L, Mod1Mask);
    if (modifiers & super) mask |= modifier_of(x, XK_Super_L, Mod4Mask);
    return mask;
}

/// Caps Lock, Num Lock and Scroll Lock: a press counts whatever state they are in.
unsigned lock_modifiers(Display* x) {
    return LockMask | XkbKeysymToModifiers(x, XK_Num_Lock) | XkbKeysymToModifiers(x, XK_Scroll_Lock);
}

/// Every combination of the bits of `mask`, the empty one included.
std::vector<unsigned> subsets(unsigned mask) {
    std::vector<unsigned> out;
    unsigned subset = 0;
    do {
        out.push_back(subset);
        subset = (subset - mask) & mask;
    } while (subset != 0);
    return out;
}

class X11Shortcuts : public GlobalShortcuts {
public:
    explicit X11Shortcuts(App& app) : app_(app) {}

    ~X11Shortcuts() override {
        Display* x = display();
        if (!x) return;
        for (const auto& grab : grabs_) ungrab(x, grab);
        if (filtering_) gdk_window_remove_filter(gdk_get_default_root_window(), &X11Shortcuts::filter, this);
    }

    std::optional<std::string> register_shortcut(const Shortcut& shortcut) override {
        auto position = key_position(shortcut);
        if (!position) return "the shortcut " + shortcut.code + " cannot be mapped to a key";
        Display* x = display();
        if (!x) return "global shortcuts need an X11 display";
        for (const auto& grab : grabs_)
            if (grab.shortcut == shortcut) return "the shortcut " + shortcut.code + " is already registered";
        Grab grab{shortcut, key_code_named(x, position->key), x_modifiers(x, position->modifiers),
                  lock_modifiers(x)};
        if (!grab.key) return "the keyboard has no key at the position of " + shortcut.code;
        grab.locks &= ~grab.modifiers;

        GdkDisplay* gdk = gdk_display_get_default();
        gdk_x11_display_error_trap_push(gdk);
        for (unsigned locks : subsets(grab.locks))
            XGrabKey(x, grab.key, grab.modifiers | locks, root(x), False, GrabModeAsync, GrabModeAsync);
        XSync(x, False);
        if (gdk_x11_display_error_trap_pop(gdk)) {
            ungrab(x, grab);
            return "cannot grab " + shortcut.code + "; another program may hold it";
        }
        if (!filtering_) {
            gdk_window_add_filter(gdk_get_default_root_window(), &X11Shortcuts::filter, this);
            filtering_ = true;
        }
        grabs_.push_back(grab);
        return std::nullopt;
    }

    void unregister_shortcut(const Shortcut& shortcut) override {
        Display* x = display();
        for (auto it = grabs_.begin(); it != grabs_.end(); ++it) {
            if (it->shortcut != shortcut) continue;
            if (x) ungrab(x, *it);
            grabs_.erase(it);
            return;
        }
    }

private:
    struct Grab {
        Shortcut shortcut;
        KeyCode key = 0;
        unsigned modifiers = 0;
        unsigned locks = 0;
    };

    static Display* display() {
        GdkDisplay* gdk = gdk_display_get_default();
        return gdk && GDK_IS_X11_DISPLAY(gdk) ? GDK_DISPLAY_XDISPLAY(gdk) : nullptr;
    }
    static ::Window root(Display* x) { return DefaultRootWindow(x); }

    static void ungrab(Display* x, const Grab& grab) {
        GdkDisplay* gdk = gdk_display_get_default();
        gdk_x11_display_error_trap_push(gdk);
        for (unsigned locks : subsets(grab.locks)) XUngrabKey(x, grab.key, grab.modifiers | locks, root(x));
        gdk_x11_display_error_trap_pop_ignored(gdk);
    }

    static GdkFilterReturn filter(GdkXEvent* native, GdkEvent*, gpointer self) {
        const auto* event = static_cast<XEvent*>(native);
        if (event->type != KeyPress) return GDK_FILTER_CONTINUE;
        auto* s = static_cast<X11Shortcuts*>(self);
        for (const auto& grab : s->grabs_) {
            if (event->xkey.keycode != grab.key ||
                (event->xkey.state & modifier_bits & ~grab.locks) != grab.modifiers)
                continue;
            const auto* settings = s->app_.plugin_settings<plugins::GlobalShortcut>();
            // A copy: the handler may unregister the very shortcut it was called for.
            Shortcut shortcut = grab.shortcut;
            if (settings && settings->handler) settings->handler(s->app_, shortcut, ShortcutState::pressed);
            return GDK_FILTER_REMOVE;
        }
        return GDK_FILTER_CONTINUE;
    }

    App& app_;
    bool filtering_ = false;
    std::vector<Grab> grabs_;
};

}  // namespace

std::unique_ptr<GlobalShortcuts> make_global_shortcuts(App& app) {
    return std::make_unique<X11Shortcuts>(app);
}

}  // namespace framework::gtk
