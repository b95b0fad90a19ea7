#pragma once
// The page bridge's WebKit side: the document-start script, the script message handler with
// reply, the table of calls still waiting for their answer, and event delivery.
#include <webkit2/webkit2.h>

#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "framework/app.h"

namespace framework::gtk {

/// Adds the bridge script and its message handler to `view`'s content manager. Call before
/// the view loads anything.
void install_page_bridge(App& app, WebKitWebView* view, const std::string& window_label);

/// The label of the window whose bridge `view` carries, or nothing for a view without one.
std::optional<std::string> page_bridge_window(WebKitWebView* view);

/// Hands an event to the listeners of the page in `view`.
void deliver_event(WebKitWebView* view, const std::string& event, const nlohmann::json& payload);

}  // namespace framework::gtk
