#pragma once
// The program's application context: identity, package information, content policy,
// permission set, default window icon and the embedded client.
#include "context/build_settings.h"
#include "framework/context.h"

namespace context {

inline constexpr const char* product_name = "Marlix Notes";
inline constexpr const char* identifier = "uk.marlix.notes";
inline constexpr const char* version = "1.0.0";

/// The content policy of the page, without the script digests (added when a page is served).
framework::ContentPolicy content_policy(const BuildSettings& settings);

/// Builds the whole context and takes the asset set over.
framework::Context create_context(framework::EmbeddedAssetSet assets);

}  // namespace context
