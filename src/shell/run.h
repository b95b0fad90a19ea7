#pragma once
#include "framework/builder.h"

namespace shell {

/// Ctrl+Alt+N, the physical N key.
framework::Shortcut quick_note_shortcut();

/// Creates the context on a thread of its own with `stack_bytes` of stack; ends the process with
/// 101 when the thread cannot start or the creation fails.
framework::Context create_context_or_exit(size_t stack_bytes, std::function<framework::Context()> create);

/// Builds the application; ends the process with 101 when the build or setup fails.
std::unique_ptr<framework::App> build_or_exit(framework::Builder& builder, framework::Context context);

/// The program's application, wired in order: the six plugins, the command dispatcher and the
/// setup hook. Not built yet.
framework::Builder program_builder(framework::BackendFactory backend);

/// The program on the given platform backend: wires the application, creates the context,
/// builds and runs. Ends the process with 101 when the start fails. Tests pass the testing
/// backend and their own arguments to drive the whole start.
int run_with(framework::BackendFactory backend, std::optional<std::vector<std::string>> args = {});

}  // namespace shell
