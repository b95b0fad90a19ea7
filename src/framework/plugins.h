#pragma once
// The plugins the builder takes, by kind, with their settings. The backend provides what
// each plugin stands for; the builder keeps them in the order they were added.
#include <any>
#include <functional>
#include <string>
#include <vector>

#include "framework/desktop/shortcut.h"

namespace framework {

class App;

struct Plugin {
    std::string name;
    std::any settings;
};

namespace plugins {

struct SingleInstance {
    /// Runs in the first instance when the program is launched again.
    std::function<void(App&, const std::vector<std::string>& args, const std::string& cwd)> callback;
};
struct Autostart {
    /// Arguments the start-at-sign-in entry passes to the program.
    std::vector<std::string> args;
};
struct GlobalShortcut {
    std::function<void(App&, const Shortcut&, ShortcutState)> handler;
};

Plugin single_instance(SingleInstance settings);
Plugin notifications();
Plugin opener();
Plugin dialog();
Plugin autostart(Autostart settings);
Plugin global_shortcut(GlobalShortcut settings);

}  // namespace plugins
}  // namespace framework
