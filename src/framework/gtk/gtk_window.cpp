#include "framework/gtk/gtk_window.h"

#include "framework/bridge/page_bridge.h"
#include "framework/gtk/g_object_ptr.h"
#include "framework/gtk/gtk_file_drop.h"
#include "framework/gtk/gtk_page_bridge.h"
#include "framework/gtk/gtk_rendering.h"
#include "framework/gtk/gtk_web_context.h"

namespace framework::gtk {

GtkWebWindow::GtkWebWindow(App& app, const WindowConfig& config)
    : app_(app), label_(config.label), on_navigation_(config.on_navigation) {
    window_ = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
    gtk_window_set_title(window_, config.title.c_str());
    gtk_window_set_default_size(window_, config.inner_size.width, config.inner_size.height);
    if (config.min_inner_size) {
        GdkGeometry hints{};
        hints.min_width = config.min_inner_size->width;
        hints.min_height = config.min_inner_size->height;
        gtk_window_set_geometry_hints(window_, nullptr, &hints, GDK_HINT_MIN_SIZE);
    }

    WebKitWebContext* context = config.isolated ? isolated_web_context(app) : app_web_context(app);
    // Every view gets a content manager of its own, so the bridge of one window never shows
    // up in another.
    auto content = GObjectPtr<WebKitUserContentManager>::adopt(webkit_user_content_manager_new());
    view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager",
                                         content.get(), nullptr));
    choose_rendering(view_);
    has_bridge_ = window_has_page_bridge(app.context(), config);
    if (has_bridge_) install_page_bridge(app, view_, label_);
    if (config.center) gtk_window_set_position(window_, GTK_WIN_POS_CENTER);
    // With the native handling off, drops are the page's: WebKitGTK hands it their text and
    // addresses itself, and files dropped from a file manager come to it as files too.
    if (!config.drag_drop) install_file_drop(view_);
    gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view_));

    g_signal_connect(window_, "delete-event", G_CALLBACK(&GtkWebWindow::on_delete), this);
    g_signal_connect(window_, "focus-in-event", G_CALLBACK(&GtkWebWindow::on_focus_in), this);
    g_signal_connect(window_, "focus-out-event", G_CALLBACK(&GtkWebWindow::on_focus_out), this);
    g_signal_connect(window_, "destroy", G_CALLBACK(&GtkWebWindow::on_destroy), this);
    g_signal_connect(view_, "decide-policy", G_CALLBACK(&GtkWebWindow::on_decide_policy), this);
    own_pages_ = !config.isolated;
    // WebKit refuses the page's notification permission requests by itself, and window.open
    // gets no window without a "create" handler; the page's own dialogs need refusing here.
    if (own_pages_)
        g_signal_connect(view_, "script-dialog", G_CALLBACK(&GtkWebWindow::on_script_dialog), this);

    webkit_web_view_load_uri(view_, page_address(config.url).c_str());
    gtk_widget_show(GTK_WIDGET(view_));
    if (config.visible) gtk_widget_show(GTK_WIDGET(window_));
}

GtkWebWindow::~GtkWebWindow() {
    if (!destroyed_ && window_) {
        g_signal_handlers_disconnect_by_data(window_, this);
        g_signal_handlers_disconnect_by_data(view_, this);
        gtk_widget_destroy(GTK_WIDGET(window_));
    }
}

void GtkWebWindow::show() {
    if (!destroyed_) gtk_widget_show(GTK_WIDGET(window_));
}
void GtkWebWindow::hide() {
    if (!destroyed_) gtk_widget_hide(GTK_WIDGET(window_));
}
void GtkWebWindow::unminimize() {
    if (!destroyed_) gtk_window_deiconify(window_);
}
void GtkWebWindow::set_focus() {
    if (!destroyed_) gtk_window_present(window_);
}
bool GtkWebWindow::is_visible() const { return !destroyed_ && gtk_widget_get_visible(GTK_WIDGET(window_)); }
bool GtkWebWindow::is_focused() const { return !destroyed_ && gtk_window_is_active(window_); }
void GtkWebWindow::close() {
    if (destroyed_) return;
    // A close request goes through the same handlers as the user's close button.
    WindowEvent event{WindowEventKind::close_requested};
    dispatch(event);
    if (!event.prevent_close) gtk_widget_destroy(GTK_WIDGET(window_));
}
void GtkWebWindow::set_title(const std::string& title) {
    if (!destroyed_) gtk_window_set_title(window_, title.c_str());
}
void GtkWebWindow::on_event(std::function<void(Window&, WindowEvent&)> handler) {
    handlers_.push_back(std::move(handler));
}

void GtkWebWindow::request_user_attention() {
    if (destroyed_) return;
    // GTK passes the hint on only when its value changes: a request while the last one is
    // still pending is cleared first, so the desktop sees this one too.
    if (gtk_window_get_urgency_hint(window_)) gtk_window_set_urgency_hint(window_, FALSE);
    gtk_window_set_urgency_hint(window_, TRUE);
}

void GtkWebWindow::emit(const std::string& event, const nlohmann::json& payload) {
    // Only pages with the bridge have listeners.
    if (!destroyed_ && has_bridge_) deliver_event(view_, event, payload);
}

void GtkWebWindow::dispatch(WindowEvent& event) {
    auto keep = shared_from_this();
    for (auto& h : handlers_) h(*this, event);
}

gboolean GtkWebWindow::on_delete(GtkWidget*, GdkEvent*, gpointer self) {
    auto* w = static_cast<GtkWebWindow*>(self);
    WindowEvent event{WindowEventKind::close_requested};
    w->dispatch(event);
    return event.prevent_close ? TRUE : FALSE;
}

gboolean GtkWebWindow::on_focus_in(GtkWidget*, GdkEvent*, gpointer self) {
    auto* w = static_cast<GtkWebWindow*>(self);
    // The user has come to the window: its attention request is answered. Left set, the window
    // would stay flagged and the next request would change nothing.
    gtk_window_set_urgency_hint(w->window_, FALSE);
    WindowEvent event{WindowEventKind::focused, true};
    w->dispatch(event);
    return FALSE;
}

gboolean GtkWebWindow::on_focus_out(GtkWidget*, GdkEvent*, gpointer self) {
    WindowEvent event{WindowEventKind::unfocused, false};
    static_cast<GtkWebWindow*>(self)->dispatch(event);
    return FALSE;
}

void GtkWebWindow::on_destroy(GtkWidget*, gpointer self) {
    auto* w = static_cast<GtkWebWindow*>(self);
    if (w->destroyed_) return;
    w->destroyed_ = true;
    auto keep = w->shared_from_this();
    WindowEvent event{WindowEventKind::destroyed};
    w->dispatch(event);
    w->app_.forget_window(w->label_);
}

gboolean GtkWebWindow::on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                                        WebKitPolicyDecisionType type, gpointer self) {
    auto* w = static_cast<GtkWebWindow*>(self);
    if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION &&
        type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION)
        return FALSE;
    // The application's own pages open no other browsing context: a link with target "_blank"
    // or window.open leads nowhere, and the page opens links through its own command instead.
    if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION && w->own_pages_) {
        webkit_policy_decision_ignore(decision);
        return TRUE;
    }
    if (!w->on_navigation_) return FALSE;
    auto* action =
        webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    if (!w->on_navigation_(uri ? uri : "")) {
        webkit_policy_decision_ignore(decision);
        return TRUE;
    }
    return FALSE;
}

// The page's own alert, confirm and prompt never reach the user in the application's pages:
// confirm answers false and prompt null. Asking before leaving a page keeps its usual dialog.
gboolean GtkWebWindow::on_script_dialog(WebKitWebView*, WebKitScriptDialog* dialog, gpointer) {
    return webkit_script_dialog_get_dialog_type(dialog) != WEBKIT_SCRIPT_DIALOG_BEFORE_UNLOAD_CONFIRM;
}

}  // namespace framework::gtk
