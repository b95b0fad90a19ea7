/*
 * Decides once per process, from an environment value and the device files, whether web views must
 * draw on the CPU, and if so turns off hardware acceleration for each view passed in.
 */
#include "framework/gtk/gtk_rendering.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace framework::gtk {
namespace {

// A directory that is missing or cannot be read counts as having no device, as errors end the loop
// instead of throwing.
bool has_graphics_device(const std::filesystem::path& dev) {
    std::error_code error;
    if (std::filesystem::exists(dev / "nvidiactl", error)) return true;
    for (std::filesystem::directory_iterator entry(dev / "dri", error), end; !error && entry != end;
         entry.increment(error)) {
        // Matches names such as renderD128; card0 alone does not count.
        if (std::strncmp(entry->path().filename().c_str(), "renderD", 7) == 0) return true;
    }
    return false;
}

// Unset, empty, "0" and "false" mean no; anything else means yes.
bool software_asked_for(const char* value) {
    return value && *value && std::strcmp(value, "0") != 0 && std::strcmp(value, "false") != 0;
}

}  // namespace

bool software_gl_only(const std::filesystem::path& dev, const char* always_software) {
    return software_asked_for(always_software) || !has_graphics_device(dev);
}

void choose_rendering(WebKitWebView* view) {
    // The machine does not change while the program runs.
    static const bool software = software_gl_only("/dev", std::getenv("LIBGL_ALWAYS_SOFTWARE"));
    // Otherwise WebKit's own policy stays untouched.
    if (!software) return;
    webkit_settings_set_hardware_acceleration_policy(webkit_web_view_get_settings(view),
                                                     WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
}

}  // namespace framework::gtk
