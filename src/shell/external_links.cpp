/*
 * Judges a link by the scheme the URL parser finds, matched exactly, never by its raw text.
 */
#include "shell/external_links.h"

#include "framework/url/url.h"

namespace shell {

bool may_open_externally(const std::string& address) {
    auto parsed = framework::url::parse(address);
    if (!parsed) return false;
    const auto& scheme = parsed->scheme();
    return scheme == "http" || scheme == "https" || scheme == "mailto";
}

}  // namespace shell
