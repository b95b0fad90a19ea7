#pragma once
// Files dropped on a web view from a file manager, handed to the page as a drop of files.
#include <webkit2/webkit2.h>

namespace framework::gtk {

/// Makes a drop of local files on `view` reach its page as a drop event whose data holds those
/// files, as a browser's drop of files does. WebKitGTK alone gives the page only the files'
/// addresses (text/uri-list, no files). Other drops are left to WebKit as they are. Call before
/// the view loads anything; it lasts as long as the view.
void install_file_drop(WebKitWebView* view);

}  // namespace framework::gtk
