/*
 * Publishes one tray item over D-Bus and keeps track of whether a host shows it. The constructor
 * exports the object and its menu, then requests a bus name; gaining the name starts a watch for
 * the watcher, and the watcher's appearance leads to registration and then to the question whether
 * a host exists. Later watcher signals and a lost name or watcher update that answer. The outcomes
 * meet in report, which passes on only changes. The D-Bus callbacks carry a bare pointer to the
 * item, so the destructor has to undo each step.
 */
#include "framework/gtk/gtk_status_notifier.h"

#include <libdbusmenu-gtk/parser.h>
#include <unistd.h>

namespace framework::gtk {
namespace {

constexpr const char* item_path = "/StatusNotifierItem";
constexpr const char* menu_path = "/MenuBar";
constexpr const char* watcher_name = "org.kde.StatusNotifierWatcher";
constexpr const char* watcher_path = "/StatusNotifierWatcher";

// GDBus checks incoming calls and property reads against this description before the handlers see
// them, so a new method or property must be listed here as well as handled below.
constexpr const char* introspection = R"xml(
<node>
  <interface name="org.kde.StatusNotifierItem">
    <property name="Category" type="s" access="read"/>
    <property name="Id" type="s" access="read"/>
    <property name="Title" type="s" access="read"/>
    <property name="Status" type="s" access="read"/>
    <property name="WindowId" type="i" access="read"/>
    <property name="IconName" type="s" access="read"/>
    <property name="IconPixmap" type="a(iiay)" access="read"/>
    <property name="IconThemePath" type="s" access="read"/>
    <property name="OverlayIconName" type="s" access="read"/>
    <property name="OverlayIconPixmap" type="a(iiay)" access="read"/>
    <property name="AttentionIconName" type="s" access="read"/>
    <property name="AttentionIconPixmap" type="a(iiay)" access="read"/>
    <property name="AttentionMovieName" type="s" access="read"/>
    <property name="ToolTip" type="(sa(iiay)ss)" access="read"/>
    <property name="ItemIsMenu" type="b" access="read"/>
    <property name="Menu" type="o" access="read"/>
    <method name="ContextMenu"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
    <method name="Activate"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
    <method name="SecondaryActivate"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
    <method name="Scroll"><arg name="delta" type="i" direction="in"/><arg name="orientation" type="s" direction="in"/></method>
    <signal name="NewTitle"/>
    <signal name="NewIcon"/>
    <signal name="NewAttentionIcon"/>
    <signal name="NewOverlayIcon"/>
    <signal name="NewToolTip"/>
    <signal name="NewStatus"><arg name="status" type="s"/></signal>
  </interface>
</node>)xml";

// Parsed on first use and kept for the life of the process. The interface belongs to the node, so
// callers must not free it.
GDBusInterfaceInfo* interface_info() {
    static GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(introspection, nullptr);
    return node->interfaces[0];
}

// With no children to infer it from, the element type has to be given.
GVariant* empty_pixmaps() { return g_variant_new_array(G_VARIANT_TYPE("(iiay)"), nullptr, 0); }

// Wraps the icon as an array of one pixmap. The byte count must match the dimensions at 4 bytes a
// pixel: 22 by 22 needs 1936 bytes.
GVariant* pixmaps(const StatusNotifierProperties& p) {
    if (p.icon_argb.empty()) return empty_pixmaps();
    GVariant* bytes =
        g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, p.icon_argb.data(), p.icon_argb.size(), 1);
    // The "@" inserts the finished byte array as it is. Each new variant is floating and is taken
    // over by its container, so nothing is unreferenced here.
    GVariant* one = g_variant_new("(ii@ay)", p.icon_width, p.icon_height, bytes);
    return g_variant_new_array(G_VARIANT_TYPE("(iiay)"), &one, 1);
}

}  // namespace

// Returns before it is known whether the item is shown. on_shown can already run inside the
// constructor, with false, when there is no connection or the object cannot be registered, so the
// callbacks must be ready for that.
StatusNotifierItem::StatusNotifierItem(GDBusConnection* connection, StatusNotifierProperties properties,
                                       GtkMenu* menu, StatusNotifierCallbacks callbacks)
    : connection_(GObjectPtr<GDBusConnection>::ref(connection)),
      properties_(std::move(properties)),
      callbacks_(std::move(callbacks)) {
    if (!connection_) {
        report(false);
        return;
    }
    // Shared by both asynchronous calls, so that one cancel in the destructor covers whichever is
    // still pending.
    cancellable_ = GObjectPtr<GCancellable>::adopt(g_cancellable_new());

    static const GDBusInterfaceVTable vtable{
        &StatusNotifierItem::on_method_call, &StatusNotifierItem::on_get_property, nullptr, {}};
    GError* error = nullptr;
    object_id_ = g_dbus_connection_register_object(connection_.get(), item_path, interface_info(), &vtable,
                                                   this, nullptr, &error);
    if (!object_id_) {
        g_clear_error(&error);
        report(false);
        return;
    }
    // Without a menu no dbusmenu server is made. The server holds its own reference to the root,
    // so `root` may go at the end of this block.
    if (menu) {
        menu_server_ = GObjectPtr<DbusmenuServer>::adopt(dbusmenu_server_new(menu_path));
        auto root = GObjectPtr<DbusmenuMenuitem>::adopt(dbusmenu_gtk_parse_menu_structure(GTK_WIDGET(menu)));
        dbusmenu_server_set_root(menu_server_.get(), root.get());
    }
    // The name hosts look items up by; the watcher learns it from the registration below.
    bus_name_ = "org.kde.StatusNotifierItem-" + std::to_string(getpid()) + "-1";
    // The name is requested last, so that the object and menu are already in place when someone
    // looks the item up by it.
    owner_id_ = g_bus_own_name_on_connection(
        connection_.get(), bus_name_.c_str(), G_BUS_NAME_OWNER_FLAGS_NONE,
        &StatusNotifierItem::on_name_acquired, &StatusNotifierItem::on_name_lost, this, nullptr);
}

// The connection is a member and is released only after this body, so it is still usable for each
// step. Ids that are still 0 belong to steps never reached and are skipped.
StatusNotifierItem::~StatusNotifierItem() {
    // A pending call still completes after this, but with a cancelled error, on which its callback
    // returns without touching the item.
    if (cancellable_) g_cancellable_cancel(cancellable_.get());
    if (signal_id_) g_dbus_connection_signal_unsubscribe(connection_.get(), signal_id_);
    if (watch_id_) g_bus_unwatch_name(watch_id_);
    if (owner_id_) g_bus_unown_name(owner_id_);
    menu_server_ = {};
    if (object_id_) g_dbus_connection_unregister_object(connection_.get(), object_id_);
}

// shown_ starts at -1, which equals neither 0 nor 1, so the first report gets through even when it
// is false; after that a repeated value is dropped. The new value is stored before the callback
// runs, so a report made from inside it compares against the current state.
void StatusNotifierItem::report(bool shown) {
    if (shown_ == int(shown)) return;
    shown_ = shown;
    if (callbacks_.on_shown) callbacks_.on_shown(shown);
}

// Methods without a branch here, such as Scroll, get the empty reply and have no further effect.
void StatusNotifierItem::on_method_call(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                                        const gchar* method, GVariant* parameters,
                                        GDBusMethodInvocation* invocation, gpointer self) {
    auto* item = static_cast<StatusNotifierItem*>(self);
    std::string name = method;
    // Answer first: the host waits for the reply, and the UI work that follows may take a while.
    g_dbus_method_invocation_return_value(invocation, nullptr);
    if (name == "Activate") {
        if (item->callbacks_.activate) item->callbacks_.activate();
    } else if (name == "SecondaryActivate") {
        if (item->callbacks_.secondary_activate) item->callbacks_.secondary_activate();
    } else if (name == "ContextMenu") {
        gint32 x = 0, y = 0;
        g_variant_get(parameters, "(ii)", &x, &y);
        if (item->callbacks_.context_menu) item->callbacks_.context_menu(x, y);
    }
}

// Returns a floating value that GDBus takes over. Returning null requires `error` to be set, as
// the last lines do.
GVariant* StatusNotifierItem::on_get_property(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                                              const gchar* property, GError** error, gpointer self) {
    const auto& p = static_cast<StatusNotifierItem*>(self)->properties_;
    std::string name = property;
    if (name == "Category") return g_variant_new_string("ApplicationStatus");
    if (name == "Id") return g_variant_new_string(p.id.c_str());
    if (name == "Title") return g_variant_new_string(p.title.c_str());
    if (name == "Status") return g_variant_new_string("Active");
    if (name == "WindowId") return g_variant_new_int32(0);
    // The themed name is given only when there is no pixmap, so a host is never offered both.
    if (name == "IconName") return g_variant_new_string(p.icon_argb.empty() ? p.icon_name.c_str() : "");
    if (name == "IconPixmap") return pixmaps(p);
    // The fields are icon name, icon pixmaps, title and description; the tooltip text goes out as
    // the title and the others stay empty.
    if (name == "ToolTip") return g_variant_new("(s@a(iiay)ss)", "", empty_pixmaps(), p.tooltip.c_str(), "");
    if (name == "ItemIsMenu") return g_variant_new_boolean(p.item_is_menu);
    if (name == "Menu") return g_variant_new_object_path(menu_path);
    if (name == "OverlayIconPixmap" || name == "AttentionIconPixmap") return empty_pixmaps();
    if (name == "IconThemePath" || name == "OverlayIconName" || name == "AttentionIconName" ||
        name == "AttentionMovieName")
        return g_variant_new_string("");
    g_set_error(error, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_PROPERTY, "no property %s", property);
    return nullptr;
}

void StatusNotifierItem::on_name_acquired(GDBusConnection*, const gchar*, gpointer self) {
    auto* item = static_cast<StatusNotifierItem*>(self);
    // The name can be lost and gained again while the watch goes on; a second watch would
    // overwrite the id that the destructor needs to end the first.
    if (item->watch_id_) return;
    // GDBus calls one of the two handlers soon after the watch starts, so a desktop without a
    // watcher also gets its answer, through on_watcher_vanished.
    item->watch_id_ = g_bus_watch_name_on_connection(
        item->connection_.get(), watcher_name, G_BUS_NAME_WATCHER_FLAGS_NONE,
        &StatusNotifierItem::on_watcher_appeared, &StatusNotifierItem::on_watcher_vanished, item, nullptr);
}

// Also runs when the name could not be obtained in the first place.
void StatusNotifierItem::on_name_lost(GDBusConnection*, const gchar*, gpointer self) {
    static_cast<StatusNotifierItem*>(self)->report(false);
}

// Runs again whenever the watcher comes back, for instance after a restart. The item registers
// anew each time, since a new watcher process does not know it, while the signal subscription is
// made once and kept.
void StatusNotifierItem::on_watcher_appeared(GDBusConnection*, const gchar*, const gchar* owner,
                                             gpointer self) {
    auto* item = static_cast<StatusNotifierItem*>(self);
    item->watcher_present_ = true;
    // Subscribing before registering means a host that arrives while the registration is under way
    // is not missed.
    if (!item->signal_id_)
        item->signal_id_ = g_dbus_connection_signal_subscribe(
            item->connection_.get(), nullptr, watcher_name, nullptr, watcher_path, nullptr,
            G_DBUS_SIGNAL_FLAGS_NONE, &StatusNotifierItem::on_watcher_signal, item, nullptr);
    (void)owner;
    item->register_with_watcher();
}

void StatusNotifierItem::on_watcher_vanished(GDBusConnection*, const gchar*, gpointer self) {
    auto* item = static_cast<StatusNotifierItem*>(self);
    item->watcher_present_ = false;
    item->report(false);
}

// A host arriving settles the matter at once. A host leaving does not, because another may remain,
// so the watcher is asked again.
void StatusNotifierItem::on_watcher_signal(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                                           const gchar* signal, GVariant*, gpointer self) {
    auto* item = static_cast<StatusNotifierItem*>(self);
    std::string name = signal;
    if (name == "StatusNotifierHostRegistered") item->report(true);
    if (name == "StatusNotifierHostUnregistered") item->ask_for_host();
}

// watcher_name is passed twice because the bus name and the interface are the same string. Success
// only leads to the next question, while failure reports the item as not shown.
void StatusNotifierItem::register_with_watcher() {
    g_dbus_connection_call(
        connection_.get(), watcher_name, watcher_path, watcher_name, "RegisterStatusNotifierItem",
        g_variant_new("(s)", bus_name_.c_str()), nullptr, G_DBUS_CALL_FLAGS_NONE, -1, cancellable_.get(),
        [](GObject* source, GAsyncResult* result, gpointer self) {
            GError* error = nullptr;
            GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
            // This has to come before `self` is used, since after a cancel the item may already be
            // destroyed.
            if (g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED)) {
                g_error_free(error);
                return;  // the item is gone
            }
            auto* item = static_cast<StatusNotifierItem*>(self);
            if (!reply) {
                g_clear_error(&error);
                item->report(false);
                return;
            }
            g_variant_unref(reply);
            item->ask_for_host();
        },
        this);
}

void StatusNotifierItem::ask_for_host() {
    // A watcher with no host draws nothing, so the item counts as shown only with a host.
    g_dbus_connection_call(
        connection_.get(), watcher_name, watcher_path, "org.freedesktop.DBus.Properties", "Get",
        g_variant_new("(ss)", watcher_name, "IsStatusNotifierHostRegistered"), G_VARIANT_TYPE("(v)"),
        G_DBUS_CALL_FLAGS_NONE, -1, cancellable_.get(),
        [](GObject* source, GAsyncResult* result, gpointer self) {
            GError* error = nullptr;
            GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
            if (g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED)) {
                g_error_free(error);
                return;
            }
            auto* item = static_cast<StatusNotifierItem*>(self);
            // Stays false when the call fails or the value has another type, so an unanswered
            // question counts as no host.
            bool host = false;
            if (reply) {
                GVariant* value = nullptr;
                // The property arrives wrapped in a variant, and unpacking it yields a new
                // reference, so both `value` and `reply` are released.
                g_variant_get(reply, "(v)", &value);
                if (g_variant_is_of_type(value, G_VARIANT_TYPE_BOOLEAN)) host = g_variant_get_boolean(value);
                g_variant_unref(value);
                g_variant_unref(reply);
            }
            g_clear_error(&error);
            // The watcher may have vanished while the reply was on its way; without the second
            // condition a late "yes" would undo the false already reported.
            item->report(host && item->watcher_present_);
        },
        this);
}

}  // namespace framework::gtk
