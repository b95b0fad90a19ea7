/*
 * Renders a policy as one line of text and builds the per-page variant on a copy, so the
 * configured policy stays unchanged.
 */
#include "framework/protocol/content_policy.h"

#include <algorithm>

namespace framework {

std::string ContentPolicy::text() const {
    std::string out;
    for (const auto& [name, sources] : directives) {
        if (!out.empty()) out += "; ";
        out += name;
        for (const auto& s : sources) out += ' ' + s;
    }
    return out;
}

ContentPolicy ContentPolicy::for_page(const std::vector<std::string>& script_digests,
                                      const std::vector<std::string>& page_digests) const {
    ContentPolicy page = *this;
    for (auto& [name, sources] : page.directives) {
        // With no script-src directive none is added, and the digests then appear nowhere.
        if (name != "script-src") continue;
        // Sources [a] become ['self', a, digests]; an existing 'self' keeps its place and is not
        // doubled.
        if (std::find(sources.begin(), sources.end(), "'self'") == sources.end())
            sources.insert(sources.begin(), "'self'");
        sources.insert(sources.end(), script_digests.begin(), script_digests.end());
        sources.insert(sources.end(), page_digests.begin(), page_digests.end());
    }
    return page;
}

}  // namespace framework
