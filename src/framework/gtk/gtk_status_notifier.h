#pragma once
// One StatusNotifierItem on the session bus, with its GtkMenu exported as a dbusmenu. Desktops
// with a StatusNotifierWatcher (and a host drawing the items) show it; `on_shown` says whether
// one does, so the tray can fall back to an XEmbed icon while none does.
#include <gio/gio.h>
#include <gtk/gtk.h>
#include <libdbusmenu-glib/server.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "framework/gtk/g_object_ptr.h"

namespace framework::gtk {

struct StatusNotifierProperties {
    std::string id;
    std::string title;
    std::string tooltip;
    /// A themed icon name; used when the pixmap is empty.
    std::string icon_name;
    int icon_width = 0, icon_height = 0;
    /// ARGB32 in network byte order, as the item's IconPixmap carries it.
    std::vector<uint8_t> icon_argb;
    bool item_is_menu = false;
};

struct StatusNotifierCallbacks {
    std::function<void()> activate;
    std::function<void()> secondary_activate;
    std::function<void(int x, int y)> context_menu;
    /// True once a host shows the item; false while none does (also when there is no bus).
    std::function<void(bool shown)> on_shown;
};

class StatusNotifierItem {
public:
    /// `menu` must stay alive as long as the item; it is exported as it is now, so build and
    /// show its items before.
    StatusNotifierItem(GDBusConnection* connection, StatusNotifierProperties properties, GtkMenu* menu,
                       StatusNotifierCallbacks callbacks);
    ~StatusNotifierItem();
    StatusNotifierItem(const StatusNotifierItem&) = delete;
    StatusNotifierItem& operator=(const StatusNotifierItem&) = delete;

    const std::string& bus_name() const { return bus_name_; }

private:
    static void on_method_call(GDBusConnection*, const gchar* sender, const gchar* path,
                               const gchar* interface, const gchar* method, GVariant* parameters,
                               GDBusMethodInvocation* invocation, gpointer self);
    static GVariant* on_get_property(GDBusConnection*, const gchar* sender, const gchar* path,
                                     const gchar* interface, const gchar* property, GError** error,
                                     gpointer self);
    static void on_name_acquired(GDBusConnection*, const gchar* name, gpointer self);
    static void on_name_lost(GDBusConnection*, const gchar* name, gpointer self);
    static void on_watcher_appeared(GDBusConnection*, const gchar* name, const gchar* owner, gpointer self);
    static void on_watcher_vanished(GDBusConnection*, const gchar* name, gpointer self);
    static void on_watcher_signal(GDBusConnection*, const gchar* sender, const gchar* path,
                                  const gchar* interface, const gchar* signal, GVariant* parameters,
                                  gpointer self);
    void register_with_watcher();
    void ask_for_host();
    void report(bool shown);

    GObjectPtr<GDBusConnection> connection_;
    StatusNotifierProperties properties_;
    StatusNotifierCallbacks callbacks_;
    std::string bus_name_;
    guint object_id_ = 0;
    guint owner_id_ = 0;
    guint watch_id_ = 0;
    guint signal_id_ = 0;
    GObjectPtr<DbusmenuServer> menu_server_;
    GObjectPtr<GCancellable> cancellable_;
    bool watcher_present_ = false;
    int shown_ = -1;  // unknown until the bus answers
};

}  // namespace framework::gtk
