/*
 * Wraps a native window with one web view and turns GTK and WebKit signals into WindowEvents for
 * the registered handlers. The static callbacks get the object as their data pointer and pass
 * events through dispatch, which takes a shared_ptr to the window, so the object must be owned by
 * one. The widgets can die before the object: "destroy" sets destroyed_, and the public operations
 * that touch widgets check it first.
 */
#pragma once
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "framework/app.h"

namespace framework::gtk {

/// A GtkWindow holding one WebKitWebView.
class GtkWebWindow : public Window, public std::enable_shared_from_this<GtkWebWindow> {
public:
    GtkWebWindow(App& app, const WindowConfig& config);
    ~GtkWebWindow() override;

    const std::string& label() const override { return label_; }
    void show() override;
    void hide() override;
    void unminimize() override;
    void set_focus() override;
    bool is_visible() const override;
    bool is_focused() const override;
    void close() override;
    void set_title(const std::string& title) override;
    void on_event(std::function<void(Window&, WindowEvent&)> handler) override;
    void request_user_attention() override;
    void emit(const std::string& event, const nlohmann::json& payload) override;

    GtkWindow* gtk_window() const { return window_; }
    WebKitWebView* web_view() const { return view_; }

private:
    static gboolean on_delete(GtkWidget*, GdkEvent*, gpointer self);
    static gboolean on_focus_in(GtkWidget*, GdkEvent*, gpointer self);
    static gboolean on_focus_out(GtkWidget*, GdkEvent*, gpointer self);
    static void on_destroy(GtkWidget*, gpointer self);
    static gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision*, WebKitPolicyDecisionType,
                                     gpointer self);
    static gboolean on_script_dialog(WebKitWebView*, WebKitScriptDialog*, gpointer self);
    void dispatch(WindowEvent& event);

    App& app_;
    std::string label_;
    // Optional; returning false blocks the navigation.
    std::function<bool(const std::string&)> on_navigation_;
    std::vector<std::function<void(Window&, WindowEvent&)>> handlers_;
    // Dangles once destroyed_ is set, as does view_.
    GtkWindow* window_ = nullptr;
    WebKitWebView* view_ = nullptr;
    bool destroyed_ = false;
    bool has_bridge_ = false;
    /// Shows the application's own pages, which open no new windows and show no dialogs of their own.
    bool own_pages_ = false;
};

}  // namespace framework::gtk
