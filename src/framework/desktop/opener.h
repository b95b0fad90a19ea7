#pragma once
// The system opener: web links to the browser, mail links to the mail program, other schemes to
// their registered handler. Requires the opener plugin.
#include <optional>
#include <string>

namespace framework {

class Opener {
public:
    virtual ~Opener() = default;
    /// Answers the failure's text, or nothing once the handler was started. Main thread only.
    virtual std::optional<std::string> open_url(const std::string& url) = 0;
};

}  // namespace framework
