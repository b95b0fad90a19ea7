#pragma once
// Assembles the application: plugins in order, the command dispatcher, the setup hook.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "framework/app.h"

namespace framework {

using BackendFactory = std::function<std::unique_ptr<Backend>()>;
/// The setup hook answers nothing on success, else an error text.
using SetupHook = std::function<std::optional<std::string>(App&)>;

class Builder {
public:
    explicit Builder(BackendFactory backend) : backend_(std::move(backend)) {}

    Builder& plugin(Plugin p);
    Builder& invoke_handler(InvokeHandler handler);
    Builder& setup(SetupHook hook);
    /// Arguments to run with; the process's own by default.
    Builder& args(std::vector<std::string> args);

    /// Starts the backend and runs setup. Throws BuildError with the failure's text. A second
    /// launch under the single-instance plugin ends the process here with exit code 0.
    std::unique_ptr<App> build(Context context);

    const std::vector<Plugin>& plugins() const { return plugins_; }

private:
    BackendFactory backend_;
    std::vector<Plugin> plugins_;
    InvokeHandler invoke_handler_;
    SetupHook setup_;
    std::optional<std::vector<std::string>> args_;
};

}  // namespace framework
