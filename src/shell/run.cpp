/*
 * Wires the application, creates its context on a separate thread, then builds and runs it. Each
 * step hands its result to the next, and a failed start does not return to the caller: the message
 * goes to stderr and the process exits with 101.
 */
#include "shell/run.h"

#include <cstdlib>
#include <iostream>

#include "context/context.h"
#include "framework/tasks/stack_thread.h"
#include "shell/commands.h"
#include "shell/handlers.h"
#include "shell/setup.h"

namespace shell {
namespace {

// 8 * 1024 * 1024 is 8388608 bytes; the thread error text below spells this size out.
constexpr size_t context_stack_bytes = 8 * 1024 * 1024;

// Not returning lets build_or_exit end in a catch without a value. std::exit does not unwind the
// callers' locals.
[[noreturn]] void fail_start(const std::string& message) {
    std::cerr << message << std::endl;
    std::exit(101);
}

}  // namespace

framework::Context create_context_or_exit(size_t stack_bytes, std::function<framework::Context()> create) {
    auto created = framework::run_on_stack_thread<framework::Context>(stack_bytes, std::move(create));
    if (auto* e = std::get_if<framework::ThreadStartError>(&created))
        fail_start("unable to create thread with 8MiB stack: " + e->message);
    if (std::holds_alternative<framework::ThreadPanicked>(created))
        fail_start("the generated application context panicked during creation");
    // Both failures have ended the process by now, so the Context is what remains.
    return std::move(std::get<framework::Context>(created));
}

std::unique_ptr<framework::App> build_or_exit(framework::Builder& builder, framework::Context context) {
    try {
        return builder.build(std::move(context));
    } catch (const std::exception& e) {
        fail_start(std::string("error while running Marlix Notes: ") + e.what());
    }
}

framework::Shortcut quick_note_shortcut() {
    return {framework::Modifier::ctrl | framework::Modifier::alt, "KeyN"};
}

framework::Builder program_builder(framework::BackendFactory backend) {
    // Both lambdas below copy it, because they run after this function returns; setup thus
    // registers the same keys the handler compares.
    const auto shortcut = quick_note_shortcut();
    framework::Builder builder(std::move(backend));
    // The autostart argument must stay equal to the one starts_hidden looks for, or a start at
    // sign-in would show the window.
    builder.plugin(framework::plugins::single_instance({on_second_instance}))
        .plugin(framework::plugins::notifications())
        .plugin(framework::plugins::opener())
        .plugin(framework::plugins::dialog())
        .plugin(framework::plugins::autostart({{"--hidden"}}))
        .plugin(framework::plugins::global_shortcut(
            {[shortcut](framework::App& app, const framework::Shortcut& pressed,
                        framework::ShortcutState state) {
                on_quick_note_shortcut(app, shortcut, pressed, state);
            }}))
        .invoke_handler(invoke_handler)
        .setup([shortcut](framework::App& app) { return setup(app, shortcut); });
    return builder;
}

int run_with(framework::BackendFactory backend, std::optional<std::vector<std::string>> args) {
    auto builder = program_builder(std::move(backend));
    if (args) builder.args(std::move(*args));

    auto app = build_or_exit(builder, create_context_or_exit(context_stack_bytes, [] {
                                 return context::create_context(framework::embedded_asset_set());
                             }));
    return app->run();
}

}  // namespace shell
