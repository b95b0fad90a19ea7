/*
 * Assembles the framework's Context from constants, build settings and embedded files.
 * create_context calls content_policy for the page's rules and takes the assets over by move.
 * Permissions come last, because the capability is resolved against the complete list of
 * manifests.
 */
#include "context/context.h"

#include "context/permission_files.h"
#include "framework/bridge/core_permissions.h"

namespace context {

// The notes origin appears in connect-src twice, as given and in its WebSocket form, since the two
// schemes are separate sources.
framework::ContentPolicy content_policy(const BuildSettings& s) {
    // The page bridge travels through the web view's script messages, not the network, so
    // connect-src needs no origin for it.
    return {{
        {"default-src", {"'self'"}},
        {"script-src", {"'self'"}},
        {"style-src", {"'self'", "'unsafe-inline'"}},
        {"img-src", {"'self'", "data:", "blob:"}},
        {"media-src", {"'self'", "blob:"}},
        {"font-src", {"'self'"}},
        {"connect-src",
         {"'self'", s.notes_origin, socket_origin(s.notes_origin), "https://" + s.account_host}},
        {"frame-src", {"'self'", "blob:"}},
        {"object-src", {"'none'"}},
    }};
}

framework::Context create_context(framework::EmbeddedAssetSet assets) {
    framework::Context c;
    c.identity = {product_name, "marlix-notes", version, identifier};
    auto semver = framework::parse_semver(version);
    // A version that does not parse ends the build of the context before the assets are moved.
    if (!semver) throw std::runtime_error(std::string("invalid version ") + version);
    c.package = {"Marlix Notes", *semver, "Marlix", "Marlix Notes for desktop", "marlix-notes"};
    c.content_policy = content_policy(build_settings());
    c.assets = std::move(assets);
    if (auto icon = default_icon_png(); !icon.empty())
        c.default_window_icon = framework::Icon{{icon.begin(), icon.end()}};
    c.global_page_api = true;
    c.manifests = framework::core_manifests();
    // The application's manifest must be in the list before the capability is resolved below.
    c.manifests.push_back(framework::parse_manifest(app_manifest_json()));
    c.capability =
        framework::resolve_capability(framework::parse_capability(main_capability_json()), c.manifests);
    return c;
}

}  // namespace context
