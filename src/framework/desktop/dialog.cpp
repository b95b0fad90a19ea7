/*
 * Gives the backend's file dialogs, but panics first when their plugin is missing.
 */
#include "framework/desktop/dialog.h"

#include "framework/app.h"

namespace framework {

Dialog& App::dialog() {
    if (!has_plugin("dialog")) panic("the dialog plugin was not added to the application");
    return backend_->dialog(*this);
}

}  // namespace framework
