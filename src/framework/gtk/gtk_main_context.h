#pragma once
// Hands a function to GLib's default main context, which runs it on the main thread soon.
#include <glib.h>

#include <functional>

namespace framework::gtk {

/// Safe from any thread. The context outlives the App, so this also serves answers that arrive
/// while the program is shutting down.
inline void post_to_main(std::function<void()> fn) {
    auto* boxed = new std::function<void()>(std::move(fn));
    g_idle_add_full(
        G_PRIORITY_DEFAULT_IDLE,
        [](gpointer data) -> gboolean {
            (*static_cast<std::function<void()>*>(data))();
            return G_SOURCE_REMOVE;
        },
        boxed, [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
}

}  // namespace framework::gtk
