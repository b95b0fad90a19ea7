#pragma once
// The GTK 3 + WebKitGTK 4.1 backend. Only files in this folder see GTK.
#include "framework/builder.h"

namespace framework::gtk {
BackendFactory backend_factory();
}  // namespace framework::gtk
