#pragma once
// Desktop notifications. Requires the notifications plugin.
#include <optional>
#include <string>

namespace framework {

class Notifications {
public:
    virtual ~Notifications() = default;
    /// Hands a notification to the desktop and returns at once; it never waits for the
    /// notification service. Safe from any thread. Answers the failure's text, or nothing.
    virtual std::optional<std::string> show(const std::string& title, const std::string& body) = 0;
};

}  // namespace framework
