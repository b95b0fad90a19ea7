#pragma once
// Byte arrays the bridge script uploads to the application's scheme ahead of the call that
// names them (framework/bridge/staged_bytes.h).
#include <webkit2/webkit2.h>

namespace framework::gtk {

/// Serves one upload request (opening an upload, or one piece of its bytes, read as the main
/// loop allows) and answers the page; refuses a request that is not POST, lacks the invoke
/// key, comes from a view without the bridge or from another page, or whose piece does not fit
/// its upload. Main thread; returns at once.
void answer_page_upload(WebKitURISchemeRequest* request);

}  // namespace framework::gtk
