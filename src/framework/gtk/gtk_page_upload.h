#pragma once
// Byte arrays the bridge script uploads to the application's scheme ahead of the call that
// names them (framework/bridge/staged_bytes.h).
#include <webkit2/webkit2.h>

namespace framework::gtk {

/// Reads the upload's body in chunks as the main loop allows, stages it and answers the page
/// with its token; refuses an upload that is not POST, lacks the invoke key, comes from a view
/// without the bridge or from another page, or whose body differs from its announced size.
/// Main thread; returns at once.
void answer_page_upload(WebKitURISchemeRequest* request);

}  // namespace framework::gtk
