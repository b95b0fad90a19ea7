#pragma once
// The native file dialogs. Requires the dialog plugin.
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace framework {

/// Where the user chose to save. `path` is empty when the location is not a local file (a
/// remote location the dialog offered); `uri` always names it.
struct SaveLocation {
    std::optional<std::filesystem::path> path;
    std::string uri;
};

class Dialog {
public:
    virtual ~Dialog() = default;
    /// Shows the save dialog with `default_name` as its only setting (no title, filter, folder
    /// or owner window) and returns at once. `done` runs once, on the main thread, when the user
    /// has closed the dialog: with the chosen location, or nothing when cancelled. Main thread.
    virtual void save_file(const std::string& default_name,
                           std::function<void(std::optional<SaveLocation>)> done) = 0;
};

}  // namespace framework
