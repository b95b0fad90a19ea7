#pragma once
// A content security policy as an ordered list of directives.
#include <string>
#include <utility>
#include <vector>

namespace framework {

struct ContentPolicy {
    std::vector<std::pair<std::string, std::vector<std::string>>> directives;

    /// Directives as "name source source", joined by "; " with nothing after the last.
    std::string text() const;

    /// The policy an HTML page is served with: "'self'" is made sure of in "script-src", then
    /// the script digests and the page's own inline digests are appended. "style-src" gets the
    /// same treatment with style digests; no page carries any, so it stays as configured.
    ContentPolicy for_page(const std::vector<std::string>& script_digests,
                           const std::vector<std::string>& page_digests) const;
};

}  // namespace framework
