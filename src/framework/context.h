#pragma once
// The application context: the constant record the builder needs before anything else.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "framework/bridge/permissions.h"
#include "framework/protocol/content_policy.h"
#include "framework/protocol/embedded_assets.h"
#include "framework/semver.h"

namespace framework {

struct Identity {
    std::string product_name;
    std::string main_binary_name;
    std::string version;
    std::string identifier;
};

struct PackageInfo {
    std::string name;
    SemVer version;
    std::string authors;
    std::string description;
    std::string package_name;
};

/// An encoded image (PNG) the backend turns into pixels for window and tray icons.
struct Icon {
    std::vector<unsigned char> png;
};

struct Context {
    Identity identity;
    PackageInfo package;
    std::optional<ContentPolicy> content_policy;
    EmbeddedAssetSet assets;
    std::optional<Icon> default_window_icon;
    bool global_page_api = true;
    std::vector<PermissionManifest> manifests;
    ResolvedCapability capability;
};

}  // namespace framework
