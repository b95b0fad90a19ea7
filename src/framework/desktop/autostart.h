#pragma once
// The user's start-at-sign-in entry for this program. Requires the autostart plugin, whose
// arguments the entry passes to the program.
#include <optional>
#include <string>

namespace framework {

struct AutostartQuery {
    bool enabled = false;
    /// Set when the state could not be told; `enabled` is then false.
    std::optional<std::string> error;
};

class Autostart {
public:
    virtual ~Autostart() = default;
    virtual AutostartQuery is_enabled() = 0;
    /// Both answer the failure's text, or nothing.
    virtual std::optional<std::string> enable() = 0;
    virtual std::optional<std::string> disable() = 0;
};

}  // namespace framework
