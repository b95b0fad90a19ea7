#pragma once
// The application protocol: answers the web view's requests for "app://localhost/..." from the
// embedded asset set. Backend independent, so it is tested without a web view.
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "framework/protocol/content_policy.h"
#include "framework/protocol/embedded_assets.h"

namespace framework {

inline constexpr std::string_view app_scheme = "app";
inline constexpr std::string_view app_origin = "app://localhost";

/// A small response value, as a scheme handler hands it to the web view.
struct Response {
    int status = 200;
    std::string mime;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
};

/// The path part of a request address: scheme and host dropped, query and fragment dropped,
/// one trailing "/" dropped, percent-decoded, always beginning with "/" ("/" alone for the root).
std::string request_path(std::string_view uri);

/// The key of the asset that answers `path`: the path itself, then with ".html", then with
/// "/index.html", then "/index.html". Nothing only if the set has no page at all.
std::optional<std::string> resolve_asset_key(const EmbeddedAssetSet& assets, std::string_view path);

/// Media type from the content's signature, else from the extension; ".svg" is always SVG.
std::string media_type(std::string_view path, std::string_view content);

/// The whole answer for a request address. HTML answers carry the page's content policy.
Response serve_asset(const EmbeddedAssetSet& assets, const std::optional<ContentPolicy>& policy,
                     std::string_view uri);

}  // namespace framework
