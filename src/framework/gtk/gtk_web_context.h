#pragma once
#include <webkit2/webkit2.h>

#include "framework/app.h"

namespace framework::gtk {

/// The web context of the application's own pages: persistent storage under the data folder
/// and the "app" scheme serving the embedded assets. Made once, before the first web view.
WebKitWebContext* app_web_context(App& app);

/// A separate context with its own storage, for windows that show other sites' pages.
WebKitWebContext* isolated_web_context(App& app);

/// "index.html" → "app://localhost/index.html"; absolute addresses stay as they are.
std::string page_address(const std::string& url);

}  // namespace framework::gtk
