#pragma once
// What a platform backend provides. The shell never sees it directly: it talks to App.
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "framework/desktop/window.h"

namespace framework {

class App;
class Tray;
class Notifications;
class Autostart;
class GlobalShortcuts;
class Opener;
class Dialog;

enum class StartResult { primary, handed_to_running_instance };

class Backend {
public:
    virtual ~Backend() = default;
    /// Prepares the platform before setup. Throws BuildError when that fails. With the
    /// single-instance plugin, a second launch hands its arguments to the running instance
    /// and answers handed_to_running_instance.
    virtual StartResult start(App& app) = 0;
    /// Runs the event loop on the calling (main) thread until exit; answers the exit code.
    virtual int run(App& app) = 0;
    virtual void exit(int code) = 0;
    /// Runs `fn` on the main thread, soon. Safe from any thread.
    virtual void post(std::function<void()> fn) = 0;
    virtual std::shared_ptr<Window> create_window(App& app, const WindowConfig& config) = 0;

    /// The platform's name as the page is told it: "linux", "windows".
    virtual std::string platform_name() const = 0;
    /// The user's folders for settings and for data, as the platform places them; the
    /// application keeps its files in a folder of its identifier below. Nothing when the
    /// platform cannot tell.
    virtual std::optional<std::filesystem::path> user_config_dir() const = 0;
    virtual std::optional<std::filesystem::path> user_data_dir() const = 0;
    /// The process's own arguments, program name excluded.
    virtual std::vector<std::string> process_arguments() const = 0;

    /// The platform's facilities, made when first asked for (after start) and kept until the
    /// backend goes. App checks that the plugin a facility stands for was added.
    virtual Tray& tray(App& app) = 0;
    virtual Notifications& notifications(App& app) = 0;
    virtual Autostart& autostart(App& app) = 0;
    virtual GlobalShortcuts& global_shortcut(App& app) = 0;
    virtual Opener& opener(App& app) = 0;
    virtual Dialog& dialog(App& app) = 0;
};

}  // namespace framework
