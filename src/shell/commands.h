#pragma once
// The command dispatcher and the commands that answer at once.
#include <nlohmann/json.hpp>

#include "framework/bridge/invoke.h"

namespace shell {

/// The command dispatcher for the page's calls: takes the six commands of the shell (by exact
/// name) and leaves every other call to the framework's refusal.
bool invoke_handler(framework::App& app, framework::InvokeRequest request,
                    framework::InvokeResolver resolver);

/// The limits of a notification's title and body, in code points.
inline constexpr std::size_t notify_title_limit = 120;
inline constexpr std::size_t notify_body_limit = 300;

}  // namespace shell
