// The tray: a StatusNotifierItem with a dbusmenu menu where the desktop has a watcher and a
// host, else an XEmbed GtkStatusIcon. Ayatana AppIndicator is not used: it cannot tell a left
// click from a menu request, and the left click must reach the icon handler.
#include <gtk/gtk.h>

#include <map>

#include "framework/app.h"
#include "framework/gtk/g_object_ptr.h"
#include "framework/gtk/gtk_facilities.h"
#include "framework/gtk/gtk_status_notifier.h"

namespace framework::gtk {
namespace {

// The loader detects the format from the bytes themselves. An empty result means they did not
// decode, which the icon's constructor turns into a BuildError.
GObjectPtr<GdkPixbuf> decode_png(const Icon& icon) {
    auto loader = GObjectPtr<GdkPixbufLoader>::adopt(gdk_pixbuf_loader_new());
    bool ok = gdk_pixbuf_loader_write(loader.get(), icon.png.data(), icon.png.size(), nullptr);
    // Closing tells the loader that the data is complete, so a truncated image can fail here
    // although the write succeeded. The && keeps an earlier write failure from being lost when the
    // close itself succeeds.
    ok = gdk_pixbuf_loader_close(loader.get(), nullptr) && ok;
    GdkPixbuf* pixbuf = ok ? gdk_pixbuf_loader_get_pixbuf(loader.get()) : nullptr;
    // The pixbuf belongs to the loader, which is released on return, so the result needs a
    // reference of its own.
    return GObjectPtr<GdkPixbuf>::ref(pixbuf);
}

// GdkPixbuf rows are RGB(A) with padding; the item's pixmap is packed ARGB32, big-endian.
std::vector<uint8_t> argb32(GdkPixbuf* pixbuf) {
    int width = gdk_pixbuf_get_width(pixbuf), height = gdk_pixbuf_get_height(pixbuf);
    int stride = gdk_pixbuf_get_rowstride(pixbuf), channels = gdk_pixbuf_get_n_channels(pixbuf);
    bool alpha = gdk_pixbuf_get_has_alpha(pixbuf);
    const guint8* pixels = gdk_pixbuf_read_pixels(pixbuf);
    std::vector<uint8_t> out;
    // The cast comes first so that the product is computed in size_t, not int: a 22 by 22 image
    // reserves 1936 bytes.
    out.reserve(size_t(width) * height * 4);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // Rows start at multiples of the stride, not of width * channels. With 3 channels,
            // width 2 and stride 8, pixel (1, 1) starts at byte 8 + 3 = 11, while packed rows
            // would put it at 9.
            const guint8* p = pixels + y * stride + x * channels;
            // Alpha moves from last to first, and p[3] is read only when the image has a fourth
            // channel. An RGB pixel 10, 20, 30 becomes 255, 10, 20, 30.
            out.push_back(alpha ? p[3] : 255);
            out.push_back(p[0]);
            out.push_back(p[1]);
            out.push_back(p[2]);
        }
    return out;
}

// A handle to one check entry, given out by GtkTrayMenu::check_item. It keeps no copy of the mark
// but asks the widget, so a click by the user shows up in is_checked() at once. Its reference
// keeps the GTK object allocated while a caller holds the handle.
class GtkCheckItem : public CheckMenuItem {
public:
    GtkCheckItem(std::string id, GtkCheckMenuItem* item, gulong activate_handler)
        : id_(std::move(id)), item_(GObjectPtr<GtkCheckMenuItem>::ref(item)), handler_(activate_handler) {}
    const std::string& id() const override { return id_; }
    bool is_checked() const override { return gtk_check_menu_item_get_active(item_.get()); }
    void set_checked(bool checked) override {
        // Setting the mark activates the item in GTK; that must not look like a click.
        g_signal_handler_block(item_.get(), handler_);
        // GTK emits "activate" only if the mark really changes. Only the handler from
        // GtkTrayMenu::add is blocked, so other listeners on the item still learn of the change.
        gtk_check_menu_item_set_active(item_.get(), checked);
        g_signal_handler_unblock(item_.get(), handler_);
    }

private:
    std::string id_;
    GObjectPtr<GtkCheckMenuItem> item_;
    gulong handler_;
};

// Owns the GTK menu built from the entries and passes clicks by entry id to on_activate. The
// signal handlers hold a plain pointer to this object, so it must stay at one address; create_menu
// builds it in place inside a shared_ptr.
class GtkTrayMenu : public Menu {
public:
    explicit GtkTrayMenu(const std::vector<MenuEntry>& entries)
        : menu_(GObjectPtr<GtkMenu>::adopt(GTK_MENU(g_object_ref_sink(gtk_menu_new())))) {
        for (const auto& e : entries) add(e);
        // Hidden widgets are exported as invisible items.
        gtk_widget_show_all(GTK_WIDGET(menu_.get()));
    }
    // Releasing the reference would not be enough, as a GtkMenu is also held by its own popup
    // window. Destroying it takes the items down as well, which disconnects their handlers and
    // frees each Activation, so none is left with a dangling menu pointer.
    ~GtkTrayMenu() override { gtk_widget_destroy(GTK_WIDGET(menu_.get())); }

    std::shared_ptr<CheckMenuItem> check_item(const std::string& id) const override {
        auto it = checks_.find(id);
        return it == checks_.end() ? nullptr : it->second;
    }

    GtkMenu* gtk_menu() const { return menu_.get(); }
    /// Where clicks go; set by the icon that shows the menu.
    std::function<void(const std::string&)> on_activate;

private:
    // The data of one "activate" handler. GLib deletes it through the closure's destroy function
    // when the handler goes away.
    struct Activation {
        GtkTrayMenu* menu;
        std::string id;
    };

    void add(const MenuEntry& e) {
        GtkWidget* widget = nullptr;
        if (e.kind == MenuEntryKind::separator) {
            widget = gtk_separator_menu_item_new();
        } else if (e.kind == MenuEntryKind::check_item) {
            widget = gtk_check_menu_item_new_with_label(e.text.c_str());
            gtk_check_menu_item_set_active(GTK_CHECK_MENU_ITEM(widget), e.checked);
        } else {
            widget = gtk_menu_item_new_with_label(e.text.c_str());
        }
        // Separators get neither a handler nor a place in checks_, so their id is never looked at.
        if (e.kind != MenuEntryKind::separator) {
            gtk_widget_set_sensitive(widget, e.enabled);
            // Connected after the initial mark was set, so that setting it is no click.
            gulong handler = g_signal_connect_data(
                widget, "activate", G_CALLBACK(+[](GtkMenuItem*, gpointer data) {
                    auto* a = static_cast<Activation*>(data);
                    // on_activate is read at click time, so an icon can attach after the items
                    // were built. While no icon is attached the click is dropped.
                    if (a->menu->on_activate) a->menu->on_activate(a->id);
                }),
                new Activation{this, e.id},
                [](gpointer data, GClosure*) { delete static_cast<Activation*>(data); }, GConnectFlags(0));
            if (e.kind == MenuEntryKind::check_item)
                checks_[e.id] = std::make_shared<GtkCheckItem>(e.id, GTK_CHECK_MENU_ITEM(widget), handler);
        }
        gtk_menu_shell_append(GTK_MENU_SHELL(menu_.get()), widget);
    }

    GObjectPtr<GtkMenu> menu_;
    std::map<std::string, std::shared_ptr<GtkCheckItem>> checks_;
};

// GtkStatusIcon and gtk_menu_popup are deprecated in GTK 3; without this pair of macros their uses
// below would raise compiler warnings.
G_GNUC_BEGIN_IGNORE_DEPRECATIONS

class GtkTrayIcon : public TrayIcon {
public:
    GtkTrayIcon(App& app, TrayIconConfig config, GApplication* application)
        : app_(app), config_(std::move(config)), menu_(std::dynamic_pointer_cast<GtkTrayMenu>(config_.menu)) {
        // A null menu is allowed and means an icon without one. A menu of another class makes the
        // cast yield null, which is told apart here by config_.menu being set.
        if (config_.menu && !menu_) throw BuildError("the tray icon's menu was not made by this tray");
        if (config_.icon) {
            pixbuf_ = decode_png(*config_.icon);
            if (!pixbuf_) throw BuildError("the tray icon's image cannot be decoded");
        }
        // The callback captures this, and the menu can outlive the icon through the caller's
        // shared_ptr, so the destructor has to clear it again.
        if (menu_)
            menu_->on_activate = [this](const std::string& id) {
                if (config_.on_menu_event) config_.on_menu_event(app_, id);
            };

        StatusNotifierProperties properties;
        properties.id = config_.id;
        properties.title = app.context().identity.product_name;
        properties.tooltip = config_.tooltip;
        // The identifier doubles as a theme icon name. Without an image it is all there is to
        // draw, and the fallback icon uses the same name.
        properties.icon_name = app.context().identity.identifier;
        if (pixbuf_) {
            properties.icon_width = gdk_pixbuf_get_width(pixbuf_.get());
            properties.icon_height = gdk_pixbuf_get_height(pixbuf_.get());
            properties.icon_argb = argb32(pixbuf_.get());
        }
        properties.item_is_menu = config_.menu_on_left_click;

        StatusNotifierCallbacks callbacks;
        callbacks.activate = [this] {
            // An Activate call can arrive even though the item is marked as a menu; it then opens
            // the menu and is not reported as a click.
            if (config_.menu_on_left_click) return popup_at_pointer();
            click(MouseButton::left);
        };
        callbacks.secondary_activate = [this] { click(MouseButton::middle); };
        callbacks.context_menu = [this](int, int) {
            // Only hosts that do not draw the exported menu themselves ask for this.
            popup_at_pointer();
            click(MouseButton::right);
        };
        // The two icons take turns: the status icon is visible exactly while the item reports that
        // it is not shown.
        callbacks.on_shown = [this](bool shown) { use_status_icon(!shown); };
        GDBusConnection* connection = application ? g_application_get_dbus_connection(application) : nullptr;
        // Created last, because its callbacks use the members set up above. The connection can be
        // null, either without an application or when the application has no session bus.
        item_ = std::make_unique<StatusNotifierItem>(
            connection, std::move(properties), menu_ ? menu_->gtk_menu() : nullptr, std::move(callbacks));
    }

    ~GtkTrayIcon() override {
        // The item goes first: a late on_shown(false) from it would otherwise create or show the
        // status icon in the middle of the teardown.
        item_.reset();
        if (status_icon_) {
            // Disconnecting by data removes all three handlers at once, so an event still on its
            // way cannot reach a destroyed icon.
            g_signal_handlers_disconnect_by_data(status_icon_.get(), this);
            gtk_status_icon_set_visible(status_icon_.get(), FALSE);
        }
        if (menu_) menu_->on_activate = nullptr;
    }

    const std::string& id() const override { return config_.id; }

private:
    void report(const TrayIconEvent& event) {
        if (config_.on_icon_event) config_.on_icon_event(app_, event);
    }
    // A D-Bus activation is one call without press and release, so both halves are reported.
    // Handlers that wait for the button to come up then work the same with either kind of icon.
    void click(MouseButton button) {
        report({TrayIconEventKind::click, button, MouseButtonState::down});
        report({TrayIconEventKind::click, button, MouseButtonState::up});
    }

    void popup_at_pointer() {
        if (!menu_) return;
        // No input event started this (it came over D-Bus), so place the menu at the pointer
        // with the older call that needs no trigger event.
        gtk_menu_popup(menu_->gtk_menu(), nullptr, nullptr, nullptr, nullptr, 0,
                       gtk_get_current_event_time());
    }

    // The XEmbed fallback, shown while no StatusNotifierItem host is there.
    void use_status_icon(bool use) {
        // The status icon is made on first need and kept afterwards. With on_shown going false,
        // true, false it is created and shown, hidden, then shown again without connecting the
        // signals twice. If the item is shown from the start, none is ever made.
        if (use && !status_icon_) {
            GtkStatusIcon* icon =
                pixbuf_ ? gtk_status_icon_new_from_pixbuf(pixbuf_.get())
                        : gtk_status_icon_new_from_icon_name(app_.context().identity.identifier.c_str());
            // A GtkStatusIcon is a plain GObject, not a widget, so there is no floating reference
            // to sink and the new one is simply taken over.
            status_icon_ = GObjectPtr<GtkStatusIcon>::adopt(icon);
            gtk_status_icon_set_title(icon, app_.context().identity.product_name.c_str());
            if (!config_.tooltip.empty()) gtk_status_icon_set_tooltip_text(icon, config_.tooltip.c_str());
            g_signal_connect(icon, "button-press-event", G_CALLBACK(&GtkTrayIcon::on_button), this);
            g_signal_connect(icon, "button-release-event", G_CALLBACK(&GtkTrayIcon::on_button), this);
            g_signal_connect(icon, "popup-menu", G_CALLBACK(&GtkTrayIcon::on_popup_menu), this);
        }
        if (status_icon_) gtk_status_icon_set_visible(status_icon_.get(), use);
    }

    static gboolean on_button(GtkStatusIcon* icon, GdkEventButton* event, gpointer self) {
        auto* t = static_cast<GtkTrayIcon*>(self);
        // Buttons beyond the third, such as back and forward, have no MouseButton here. A triple
        // press is dropped because GDK has already sent a plain press for the same click.
        if (event->button < 1 || event->button > 3 || event->type == GDK_3BUTTON_PRESS) return FALSE;
        MouseButton button = event->button == 1   ? MouseButton::left
                             : event->button == 2 ? MouseButton::middle
                                                  : MouseButton::right;
        // GDK sends a double click as press, release, press, double press, release. The handler
        // therefore sees click down, click up, click down, double_click down, click up.
        TrayIconEvent e{
            event->type == GDK_2BUTTON_PRESS ? TrayIconEventKind::double_click : TrayIconEventKind::click,
            button, event->type == GDK_BUTTON_RELEASE ? MouseButtonState::up : MouseButtonState::down};
        // Testing for the plain press keeps the menu from being opened a second time by the double
        // press that follows it.
        if (button == MouseButton::left && event->type == GDK_BUTTON_PRESS && t->config_.menu_on_left_click &&
            t->menu_)
            gtk_menu_popup(t->menu_->gtk_menu(), nullptr, nullptr, gtk_status_icon_position_menu, icon,
                           event->button, event->time);
        t->report(e);
        return FALSE;  // the right button's press goes on to "popup-menu"
    }

    // GTK emits this for a context-menu press that on_button left unhandled. The click itself was
    // reported there, so only the menu is opened here, placed at the icon.
    static void on_popup_menu(GtkStatusIcon* icon, guint button, guint time, gpointer self) {
        auto* t = static_cast<GtkTrayIcon*>(self);
        if (t->menu_)
            gtk_menu_popup(t->menu_->gtk_menu(), nullptr, nullptr, gtk_status_icon_position_menu, icon,
                           button, time);
    }

    App& app_;
    // Must stay declared before menu_, whose initializer reads config_.menu after the constructor
    // argument has been moved from.
    TrayIconConfig config_;
    std::shared_ptr<GtkTrayMenu> menu_;
    GObjectPtr<GdkPixbuf> pixbuf_;
    std::unique_ptr<StatusNotifierItem> item_;
    GObjectPtr<GtkStatusIcon> status_icon_;
};

G_GNUC_END_IGNORE_DEPRECATIONS

class GtkTray : public Tray {
public:
    GtkTray(App& app, GApplication* application) : app_(app), application_(application) {}

    std::shared_ptr<Menu> create_menu(const std::vector<MenuEntry>& entries) override {
        // Checked before any widget is created.
        check_menu_entries(entries);
        return std::make_shared<GtkTrayMenu>(entries);
    }

    std::shared_ptr<TrayIcon> create_icon(TrayIconConfig config) override {
        if (config.id.empty()) throw BuildError("a tray icon needs an id");
        // Tested before the general limit so that a reused id gets the more exact message: with
        // icon "a" present, "a" is reported as existing and "b" as one too many.
        if (icons_.count(config.id))
            throw BuildError("a tray icon with id `" + config.id + "` already exists");
        // One item per process: hosts find it under the well-known path /StatusNotifierItem.
        if (!icons_.empty()) throw BuildError("only one tray icon is supported");
        // If the constructor throws, icons_ is still empty and a corrected config can be tried
        // again. The id is read back from the icon because config has been moved from.
        auto icon = std::make_shared<GtkTrayIcon>(app_, std::move(config), application_);
        icons_[icon->id()] = icon;
        return icon;
    }

private:
    App& app_;
    GApplication* application_;
    // Holds a share of the icon, so it stays in the tray even if the caller drops the returned
    // pointer.
    std::map<std::string, std::shared_ptr<GtkTrayIcon>> icons_;
};

}  // namespace

std::unique_ptr<Tray> make_tray(App& app, GApplication* application) {
    return std::make_unique<GtkTray>(app, application);
}

}  // namespace framework::gtk
