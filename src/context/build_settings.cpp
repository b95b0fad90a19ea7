/*
 * Keeps the build's fixed values in one object made on first use, and derives the WebSocket origin
 * from the notes origin.
 */
#include "context/build_settings.h"

namespace context {

const BuildSettings& build_settings() {
    static const BuildSettings settings{MARLIX_NOTES_ORIGIN, MARLIX_ACCOUNT_HOST, MARLIX_MAKER_DOMAIN};
    return settings;
}

std::string socket_origin(const std::string& notes_origin) {
    if (notes_origin.starts_with("https://")) return "wss://" + notes_origin.substr(8);
    if (notes_origin.starts_with("http://")) return "ws://" + notes_origin.substr(7);
    // Any other scheme passes through unchanged.
    return notes_origin;
}

}  // namespace context
