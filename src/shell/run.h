#pragma once
#include "framework/builder.h"

namespace shell {

/// Ctrl+Alt+N, the physical N key.
framework::Shortcut quick_note_shortcut();

/// The program: wires the application, creates the context, builds and runs. Ends the
/// process with 101 when the start fails.
int run();

/// `run` against a given backend, so tests can drive the whole start.
int run_with(framework::BackendFactory backend, std::optional<std::vector<std::string>> args = {});

}  // namespace shell
