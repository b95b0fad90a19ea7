#pragma once
// How a web view draws: on the graphics processor when the machine has one, else on the CPU.
#include <webkit2/webkit2.h>

#include <filesystem>

namespace framework::gtk {

/// Whether the only OpenGL a machine offers is a software one: no graphics device under `dev`
/// (no render node in `dev`/dri, no NVIDIA control device), or software GL asked for by the
/// value of LIBGL_ALWAYS_SOFTWARE (null when unset).
bool software_gl_only(const std::filesystem::path& dev, const char* always_software);

/// Where the machine's OpenGL is software, `view` draws on the CPU: WebKit's accelerated path
/// then runs its GL on the CPU too, one full frame at a time, and a keystroke in a long note
/// waits hundreds of milliseconds for its frame. Call before the view loads anything.
void choose_rendering(WebKitWebView* view);

}  // namespace framework::gtk
