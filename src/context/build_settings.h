#pragma once
// Settings fixed when the program is built; the client is built from the same values.
#include <string>

namespace context {

struct BuildSettings {
    /// Origin of the notes service: "https://notes.marlix.uk", or a loopback origin in
    /// development builds.
    std::string notes_origin;
    /// Host (and optional port) of the account service: "id.marlix.uk".
    std::string account_host;
    /// The maker's domain, under which sign-in pages may also live: "marlix.uk".
    std::string maker_domain;
};

const BuildSettings& build_settings();

/// The live channel's origin for a notes origin: https → wss, http → ws.
std::string socket_origin(const std::string& notes_origin);

}  // namespace context
