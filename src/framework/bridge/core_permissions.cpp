/*
 * Builds the permission manifests for the framework's event commands.
 */
#include "framework/bridge/core_permissions.h"

namespace framework {

std::vector<PermissionManifest> core_manifests() {
    // The default set of core refers to the default set of core:event, so granting the first
    // brings in the second.
    PermissionManifest core{"core", {}, {{"default", {"core:event:default"}}}};
    // Each command has an allow and a deny entry. The default set names only the allow entries, so
    // a denial has to be chosen explicitly.
    PermissionManifest event{"core:event",
                             {
                                 {"allow-listen", {std::string(event_listen_command)}, {}},
                                 {"deny-listen", {}, {std::string(event_listen_command)}},
                                 {"allow-unlisten", {std::string(event_unlisten_command)}, {}},
                                 {"deny-unlisten", {}, {std::string(event_unlisten_command)}},
                                 {"allow-emit", {std::string(event_emit_command)}, {}},
                                 {"deny-emit", {}, {std::string(event_emit_command)}},
                             },
                             {{"default", {"allow-listen", "allow-unlisten", "allow-emit"}}}};
    return {core, event};
}

}  // namespace framework
