#pragma once
#include <optional>
#include <string>

#include "framework/app.h"

namespace shell {
/// The setup hook: runs once while the application is built. Answers an error text on failure.
std::optional<std::string> setup(framework::App& app, const framework::Shortcut& quick_note);
}  // namespace shell
