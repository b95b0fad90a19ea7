#pragma once
#include <string_view>
#include <vector>

#include "framework/bridge/permissions.h"

namespace framework {

/// The framework's own page commands: the event subscription and emit of the public page
/// interface. They are the only framework commands a page can reach.
inline constexpr std::string_view event_listen_command = "event:listen";
inline constexpr std::string_view event_unlisten_command = "event:unlisten";
inline constexpr std::string_view event_emit_command = "event:emit";

/// The framework's manifests: "core" (whose default set names the group defaults) and
/// "core:event".
std::vector<PermissionManifest> core_manifests();

}  // namespace framework
