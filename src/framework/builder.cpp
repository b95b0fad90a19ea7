/*
 * Collects the application's parts through chained setters; build then makes the backend,
 * constructs the App around it, starts it and last runs the setup hook. The backend comes first
 * because the default arguments are read from it.
 */
#include "framework/builder.h"

#include <cstdlib>

namespace framework {

Builder& Builder::plugin(Plugin p) {
    plugins_.push_back(std::move(p));
    return *this;
}

Builder& Builder::invoke_handler(InvokeHandler handler) {
    invoke_handler_ = std::move(handler);
    return *this;
}

Builder& Builder::setup(SetupHook hook) {
    setup_ = std::move(hook);
    return *this;
}

Builder& Builder::args(std::vector<std::string> args) {
    args_ = std::move(args);
    return *this;
}

std::unique_ptr<App> Builder::build(Context context) {
    auto backend = backend_();
    auto args = args_ ? *args_ : backend->process_arguments();
    auto app = std::make_unique<App>(std::move(context), std::move(backend), plugins_, invoke_handler_,
                                     std::move(args));
    // Setup comes after this exit, so a launch handed to the running instance never runs the hook.
    if (app->backend().start(*app) == StartResult::handed_to_running_instance) std::exit(0);
    if (setup_)
        if (auto error = setup_(*app)) throw BuildError(*error);
    return app;
}

}  // namespace framework
