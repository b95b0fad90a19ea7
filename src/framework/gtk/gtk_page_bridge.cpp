#include "framework/gtk/gtk_page_bridge.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string_view>

#include "framework/gtk/gtk_main_context.h"
#include "framework/page_bridge.h"

namespace framework::gtk {
namespace {

// What a message handler needs to know about its window. The view is a weak pointer: the
// content manager (which owns this) can outlive it.
struct BridgeTarget {
    App* app;
    std::string label;
    WebKitWebView* view;
};

void free_target(gpointer data) {
    auto* target = static_cast<BridgeTarget*>(data);
    if (target->view)
        g_object_remove_weak_pointer(G_OBJECT(target->view), reinterpret_cast<gpointer*>(&target->view));
    delete target;
}

// Calls waiting for their answer. Main thread only.
struct PendingReply {
    WebKitScriptMessageReply* reply;
    JSCContext* context;
};
std::map<std::uint64_t, PendingReply>& pending_replies() {
    static std::map<std::uint64_t, PendingReply> table;
    return table;
}
std::uint64_t next_reply_id = 1;

void finish(std::uint64_t id, bool ok, const nlohmann::json& value) {
    auto& table = pending_replies();
    auto it = table.find(id);
    if (it == table.end()) return;
    PendingReply pending = it->second;
    table.erase(it);
    std::string text = encode_reply(ok, value);
    JSCValue* reply_value = jsc_value_new_string(pending.context, text.c_str());
    webkit_script_message_reply_return_value(pending.reply, reply_value);
    g_object_unref(reply_value);
    webkit_script_message_reply_unref(pending.reply);
    g_object_unref(pending.context);
}

// Answers go straight to GLib's default main context (post_to_main), not through the App: a
// task may answer while the App is being torn down at exit (a sign-in wait ends when its
// window goes), and the context outlives it.

// Owned by the call's resolver; answers for a call that was dropped without one, so no page
// promise waits forever and no table entry is left behind.
struct ReplyTicket {
    explicit ReplyTicket(std::uint64_t id) : id(id) {}
    ~ReplyTicket() {
        if (answered.exchange(true)) return;
        auto reply_id = id;
        post_to_main([reply_id] { finish(reply_id, false, "the command ended without an answer"); });
    }
    std::uint64_t id;
    std::atomic<bool> answered{false};
};

InvokeResolver resolver_for(std::uint64_t id) {
    auto ticket = std::make_shared<ReplyTicket>(id);
    return InvokeResolver([ticket](bool ok, nlohmann::json value) {
        ticket->answered = true;
        // Answers may come from any thread; the reply object belongs to the main thread.
        post_to_main([id = ticket->id, ok, value = std::move(value)] { finish(id, ok, value); });
    });
}

// Measured in the script engine, before the text is copied out of it: a page can post a
// string of any length. UTF-16 units, each at least one byte of UTF-8.
bool longer_than_limit(JSCValue* value) {
    JSCValue* length = jsc_value_object_get_property(value, "length");
    if (!length) return false;
    bool longer =
        jsc_value_is_number(length) && jsc_value_to_double(length) > static_cast<double>(page_message_limit);
    g_object_unref(length);
    return longer;
}

gboolean on_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                    gpointer data) {
    auto* target = static_cast<BridgeTarget*>(data);
    bool oversized = jsc_value_is_string(value) && longer_than_limit(value);
    // Read in place: a message near the limit is large, and one copy of it is enough.
    std::unique_ptr<char, decltype(&g_free)> text(
        jsc_value_is_string(value) && !oversized ? jsc_value_to_string(value) : nullptr, &g_free);
    // The page's address as the view knows it; whatever the message says does not count.
    const char* uri = target->view ? webkit_web_view_get_uri(target->view) : nullptr;
    std::uint64_t id = next_reply_id++;
    pending_replies()[id] = {webkit_script_message_reply_ref(reply),
                             JSC_CONTEXT(g_object_ref(jsc_value_get_context(value)))};
    if (oversized) {
        resolver_for(id).reject(oversized_message_refusal());
        return TRUE;
    }
    handle_page_message(*target->app, {target->label, uri ? uri : ""},
                        text ? std::string_view(text.get()) : "", resolver_for(id));
    return TRUE;
}

}  // namespace

void install_page_bridge(App& app, WebKitWebView* view, const std::string& window_label) {
    WebKitUserContentManager* manager = webkit_web_view_get_user_content_manager(view);
    const std::string script = page_bridge_script(invoke_key(), app.context().global_page_api);
    WebKitUserScript* user_script =
        webkit_user_script_new(script.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(manager, user_script);
    webkit_user_script_unref(user_script);

    auto* target = new BridgeTarget{&app, window_label, view};
    g_object_add_weak_pointer(G_OBJECT(view), reinterpret_cast<gpointer*>(&target->view));
    g_object_set_data_full(G_OBJECT(manager), "marlix-page-bridge", target, free_target);
    const std::string signal = "script-message-with-reply-received::" + std::string(page_bridge_handler);
    g_signal_connect(manager, signal.c_str(), G_CALLBACK(on_message), target);
    webkit_user_content_manager_register_script_message_handler_with_reply(
        manager, std::string(page_bridge_handler).c_str(), nullptr);
}

void deliver_event(WebKitWebView* view, const std::string& event, const nlohmann::json& payload) {
    const std::string script = event_delivery_script(event, payload);
    webkit_web_view_evaluate_javascript(view, script.c_str(), static_cast<gssize>(script.size()), nullptr,
                                        nullptr, nullptr, nullptr, nullptr);
}

}  // namespace framework::gtk
