#pragma once
// Files compiled into the program by the build: the permission set and the window icon.
#include <span>
#include <string_view>

namespace context {
std::string_view app_manifest_json();
std::string_view main_capability_json();
/// PNG bytes of the default window icon; empty when the build had none.
std::span<const unsigned char> default_icon_png();
}  // namespace context
