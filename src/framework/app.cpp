/*
 * Holds the parts of App that need no template: the window table, plugin lookup and per-user
 * folders. Windows are made by the backend and shared between App's table and whoever else holds
 * them. The backend supplies the base folders, and App adds the identifier.
 */
#include "framework/app.h"

#include <cxxabi.h>

#include <cstdio>
#include <cstdlib>
#include <iostream>

namespace framework {

void panic(const std::string& message) {
    std::cerr << "panicked: " << message << std::endl;
    std::abort();
}

std::string type_name(const std::type_info& type) {
    int status = 0;
    char* name = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
    // When demangling fails, the raw compiler name is used. The buffer comes from malloc, so it is
    // freed below, which is harmless for null.
    std::string out = status == 0 && name ? name : type.name();
    std::free(name);
    return out;
}

App::App(Context context, std::unique_ptr<Backend> backend, std::vector<Plugin> plugins,
         InvokeHandler invoke_handler, std::vector<std::string> args)
    : context_(std::move(context)),
      backend_(std::move(backend)),
      plugins_(std::move(plugins)),
      invoke_handler_(std::move(invoke_handler)),
      args_(std::move(args)) {}

App::~App() = default;

bool App::has_plugin(const std::string& name) const {
    for (const auto& p : plugins_)
        if (p.name == name) return true;
    return false;
}

std::shared_ptr<Window> App::create_window(const WindowConfig& config) {
    // Labels are unique among existing windows; the check comes first so that no second platform
    // window is made.
    if (windows_.count(config.label))
        throw BuildError("a window with label `" + config.label + "` already exists");
    auto window = backend_->create_window(*this, config);
    // Entered only after the backend succeeded, so an exception leaves the table as it was.
    windows_[config.label] = window;
    return window;
}

std::shared_ptr<Window> App::get_window(const std::string& label) const {
    auto it = windows_.find(label);
    return it == windows_.end() ? nullptr : it->second;
}

// Returns a copy, so a caller can go through it even if a window is forgotten meanwhile.
std::vector<std::shared_ptr<Window>> App::windows() const {
    std::vector<std::shared_ptr<Window>> out;
    for (const auto& [label, window] : windows_) out.push_back(window);
    return out;
}

// Drops only App's share; other holders keep the object alive. The label can then be used again.
void App::forget_window(const std::string& label) { windows_.erase(label); }

std::optional<std::filesystem::path> App::config_dir() const {
    auto base = backend_->user_config_dir();
    if (!base) return std::nullopt;
    return *base / context_.identity.identifier;
}

std::optional<std::filesystem::path> App::data_dir() const {
    auto base = backend_->user_data_dir();
    if (!base) return std::nullopt;
    return *base / context_.identity.identifier;
}

}  // namespace framework
