#include "framework/gtk/gtk_page_bridge.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>

#include "framework/bridge/page_bridge.h"
#include "framework/gtk/g_object_ptr.h"
#include "framework/gtk/gtk_main_context.h"

namespace framework::gtk {
namespace {

constexpr const char* bridge_data_key = "marlix-page-bridge";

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
    WebKitScriptMessageReply* reply;  // a boxed type with its own ref and unref
    GObjectPtr<JSCContext> context;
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
    PendingReply pending = std::move(it->second);
    table.erase(it);
    std::string text = encode_reply(ok, value);
    auto reply_value = GObjectPtr<JSCValue>::adopt(jsc_value_new_string(pending.context.get(), text.c_str()));
    webkit_script_message_reply_return_value(pending.reply, reply_value.get());
    webkit_script_message_reply_unref(pending.reply);
}

// Answers go straight to GLib's default main context (post_to_main), not through the App: a
// task may answer while the App is being torn down at exit (a sign-in wait ends when its
// window goes), and the context outlives it. The resolver answers exactly once, a call that
// was dropped too, so every table entry is taken out again.
InvokeResolver resolver_for(std::uint64_t id) {
    return InvokeResolver([id](bool ok, nlohmann::json value) {
        // Answers may come from any thread; the reply object belongs to the main thread.
        post_to_main([id, ok, value = std::move(value)] { finish(id, ok, value); });
    });
}

using JsValue = GObjectPtr<JSCValue>;
using OwnedText = std::unique_ptr<char, decltype(&g_free)>;

// Measured in the script engine, before the text is copied out of it: a page can post a
// string of any length. UTF-16 units, each at least one byte of UTF-8.
bool longer_than_limit(JSCValue* value) {
    auto length = JsValue::adopt(jsc_value_object_get_property(value, "length"));
    if (!length) return false;
    return jsc_value_is_number(length.get()) &&
           jsc_value_to_double(length.get()) > static_cast<double>(page_message_limit);
}

struct PostedMessage {
    enum { readable, oversized, unreadable } state = unreadable;
    // Read in place: a message near the limit is large, and one copy of it is enough.
    OwnedText text{nullptr, &g_free};
};

// A message is the JSON text alone; byte arrays come by upload (gtk_page_upload.h).
PostedMessage read_message(JSCValue* value) {
    PostedMessage message;
    if (!jsc_value_is_string(value)) return message;
    if (longer_than_limit(value)) {
        message.state = PostedMessage::oversized;
        return message;
    }
    message.text.reset(jsc_value_to_string(value));
    message.state = PostedMessage::readable;
    return message;
}

gboolean on_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                    gpointer data) {
    auto* target = static_cast<BridgeTarget*>(data);
    PostedMessage message = read_message(value);
    // The page's address as the view knows it; whatever the message says does not count.
    const char* uri = target->view ? webkit_web_view_get_uri(target->view) : nullptr;
    std::uint64_t id = next_reply_id++;
    pending_replies()[id] = {webkit_script_message_reply_ref(reply),
                             GObjectPtr<JSCContext>::ref(jsc_value_get_context(value))};
    if (message.state == PostedMessage::oversized) {
        resolver_for(id).reject(oversized_message_refusal());
        return TRUE;
    }
    if (message.state == PostedMessage::unreadable) {
        resolver_for(id).reject("invalid call message");
        return TRUE;
    }
    handle_page_message(*target->app, {target->label, uri ? uri : ""},
                        message.text ? std::string_view(message.text.get()) : "", resolver_for(id));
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
    g_object_set_data_full(G_OBJECT(manager), bridge_data_key, target, free_target);
    const std::string signal = "script-message-with-reply-received::" + std::string(page_bridge_handler);
    g_signal_connect(manager, signal.c_str(), G_CALLBACK(on_message), target);
    webkit_user_content_manager_register_script_message_handler_with_reply(
        manager, std::string(page_bridge_handler).c_str(), nullptr);
}

std::optional<std::string> page_bridge_window(WebKitWebView* view) {
    auto* manager = webkit_web_view_get_user_content_manager(view);
    auto* target =
        manager ? static_cast<BridgeTarget*>(g_object_get_data(G_OBJECT(manager), bridge_data_key)) : nullptr;
    if (!target || target->view != view) return std::nullopt;
    return target->label;
}

void deliver_event(WebKitWebView* view, const std::string& event, const nlohmann::json& payload) {
    const std::string script = event_delivery_script(event, payload);
    webkit_web_view_evaluate_javascript(view, script.c_str(), static_cast<gssize>(script.size()), nullptr,
                                        nullptr, nullptr, nullptr, nullptr);
}

}  // namespace framework::gtk
