#pragma once
// The application being built and then run: context, managed state, windows, plugins.
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <typeindex>
#include <vector>

#include "framework/backend.h"
#include "framework/bridge/invoke.h"
#include "framework/context.h"
#include "framework/desktop/autostart.h"
#include "framework/desktop/dialog.h"
#include "framework/desktop/global_shortcut.h"
#include "framework/desktop/notifications.h"
#include "framework/desktop/opener.h"
#include "framework/desktop/tray.h"
#include "framework/desktop/window.h"
#include "framework/plugins.h"
#include "framework/tasks/task_runtime.h"

namespace framework {

/// A failure while building the application; its text follows the "error while running …"
/// line at start.
struct BuildError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

/// Ends the program with a message; used for programming errors and impossible states.
[[noreturn]] void panic(const std::string& message);

/// Demangled name of a type, for messages.
std::string type_name(const std::type_info& type);

class App {
public:
    App(Context context, std::unique_ptr<Backend> backend, std::vector<Plugin> plugins,
        InvokeHandler invoke_handler, std::vector<std::string> args);
    ~App();
    App(const App&) = delete;
    App& operator=(const App&) = delete;

    const Context& context() const { return context_; }
    const std::vector<std::string>& args() const { return args_; }
    const std::vector<Plugin>& plugins() const { return plugins_; }
    const InvokeHandler& invoke_handler() const { return invoke_handler_; }
    Backend& backend() { return *backend_; }

    /// Settings of the plugin of kind `T`, or nullptr when it was not added.
    template <class T>
    const T* plugin_settings() const {
        for (const auto& p : plugins_)
            if (auto s = std::any_cast<T>(&p.settings)) return s;
        return nullptr;
    }
    bool has_plugin(const std::string& name) const;

    /// Registers a state value; false (and nothing changes) when one of that type exists.
    template <class T>
    bool manage(std::shared_ptr<T> value) {
        return states_.emplace(std::type_index(typeid(T)), std::move(value)).second;
    }
    /// The registered state of type T; a missing state is a programming error.
    template <class T>
    T& state() const {
        auto it = states_.find(std::type_index(typeid(T)));
        if (it == states_.end())
            panic("state not managed for field: " + type_name(typeid(T)) +
                  "; call app.manage() before using it");
        return *static_cast<T*>(it->second.get());
    }

    /// The registered state of type T, or nullptr.
    template <class T>
    T* try_state() const {
        auto it = states_.find(std::type_index(typeid(T)));
        return it == states_.end() ? nullptr : static_cast<T*>(it->second.get());
    }

    std::shared_ptr<Window> create_window(const WindowConfig& config);
    std::shared_ptr<Window> get_window(const std::string& label) const;
    /// Backends call this when a window is gone for good.
    void forget_window(const std::string& label);

    /// The platform's facilities. All but the tray stand for a plugin; asking for one whose
    /// plugin was not added is a programming error that ends the program.
    Tray& tray();
    Notifications& notifications();
    Autostart& autostart();
    GlobalShortcuts& global_shortcut();
    Opener& opener();
    Dialog& dialog();

    /// Every window that exists now.
    std::vector<std::shared_ptr<Window>> windows() const;

    void post(std::function<void()> fn) { backend_->post(std::move(fn)); }

    /// The async task runtime (process-wide, made on first use). Answers go back to the main
    /// thread with post(). The futures may be dropped; the work runs on regardless.
    std::future<void> spawn(Task<void> task) { return TaskRuntime::global().spawn(std::move(task)); }
    template <class F>
    auto spawn_blocking(F fn) -> std::future<std::invoke_result_t<F&>> {
        auto job = std::make_shared<std::packaged_task<std::invoke_result_t<F&>()>>(std::move(fn));
        auto result = job->get_future();
        TaskRuntime::global().spawn_blocking([job] { (*job)(); });
        return result;
    }
    /// Inside a task: runs `fn` on the blocking pool and resumes when it ends, without holding
    /// a worker meanwhile. Exceptions from `fn` come out of the co_await.
    ///
    /// Callers: GCC 12 destroys a capturing lambda written inside a co_await expression twice,
    /// so name the lambda first and pass it with std::move.
    template <class F>
    static auto run_blocking(F fn) -> Task<std::invoke_result_t<F&>> {
        using R = std::invoke_result_t<F&>;
        auto shared = std::make_shared<F>(std::move(fn));
        if constexpr (std::is_void_v<R>) {
            std::function<void()> job = [shared] { (*shared)(); };
            co_await TaskRuntime::global().run_blocking(std::move(job));
        } else {
            auto out = std::make_shared<std::optional<R>>();
            std::function<void()> job = [shared, out] { out->emplace((*shared)()); };
            co_await TaskRuntime::global().run_blocking(std::move(job));
            co_return std::move(**out);
        }
    }
    void exit(int code) { backend_->exit(code); }
    int run() { return backend_->run(*this); }

    /// The platform's name, as the backend reports it.
    std::string platform_name() const { return backend_->platform_name(); }
    /// Per-user folders of the application: the platform's folders for settings and data,
    /// each with a folder of the identifier below.
    std::optional<std::filesystem::path> config_dir() const;
    std::optional<std::filesystem::path> data_dir() const;

private:
    Context context_;
    std::unique_ptr<Backend> backend_;
    std::vector<Plugin> plugins_;
    InvokeHandler invoke_handler_;
    std::vector<std::string> args_;
    std::map<std::type_index, std::shared_ptr<void>> states_;
    std::map<std::string, std::shared_ptr<Window>> windows_;
};

}  // namespace framework
