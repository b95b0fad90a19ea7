#pragma once
#include <memory>

#include "framework/desktop/dialog.h"

namespace framework::gtk {

/// The save dialog through GtkFileChooserNative (the desktop portal when there is one).
std::unique_ptr<Dialog> make_dialog();

}  // namespace framework::gtk
