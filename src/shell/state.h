#pragma once

#include "framework/tasks/locked.h"
#include "shell/settings.h"

namespace shell {

/// The shell's shared state: one per process, registered with the application in setup.
///
/// Each field has its own lock, and no code path holds both at once (the close handler reads
/// `quitting` and lets go of it before it takes `settings`), so there is no lock order to keep.
struct State {
    explicit State(Settings loaded = {})
        : settings(loaded, "the settings lock"), quitting(false, "the quitting lock") {}

    framework::Locked<Settings> settings;
    /// Set by the tray's quit item so that a close request lets the main window close.
    framework::Locked<bool> quitting;
};

}  // namespace shell
