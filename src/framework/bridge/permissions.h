#pragma once
// Permission manifests and capabilities: which commands a window's page may call.
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace framework {

struct Permission {
    std::string identifier;
    std::vector<std::string> allow;
    std::vector<std::string> deny;
};

/// A named table of permissions, and optionally a default set of permission names.
struct PermissionManifest {
    std::string identifier;
    std::vector<Permission> permissions;
    /// Named sets of permissions ("default" among them); members may name other sets.
    std::map<std::string, std::vector<std::string>> sets;
};

struct Capability {
    std::string identifier;
    std::vector<std::string> windows;  // exact labels
    bool local = true;                 // only pages the application serves itself
    std::vector<std::string> permissions;
};

/// A capability with every permission set expanded into the commands it allows and denies.
struct ResolvedCapability {
    std::string identifier;
    std::vector<std::string> windows;
    bool local = true;
    std::set<std::string> allowed;
    std::set<std::string> denied;
};

/// The application's own manifest is kept under this reserved key.
inline constexpr std::string_view app_manifest_key = "__app-acl__";

/// Parses the JSON forms kept under permissions/; throws std::runtime_error naming the fault.
PermissionManifest parse_manifest(std::string_view json);
Capability parse_capability(std::string_view json);

/// Expands `capability` against `manifests`. A permission name is "<manifest>:<permission>",
/// or a bare name for the application's own manifest. Throws on an unknown name.
ResolvedCapability resolve_capability(const Capability& capability,
                                      const std::vector<PermissionManifest>& manifests);

}  // namespace framework
