#pragma once
// Where a Linux desktop keeps a user's files, and what the process knows of itself.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace framework::gtk {
/// $XDG_CONFIG_HOME, else $HOME/.config; nothing when neither is set to an absolute path.
std::optional<std::filesystem::path> user_config_dir();
/// $XDG_DATA_HOME, else $HOME/.local/share.
std::optional<std::filesystem::path> user_data_dir();
/// The process's own arguments, program name excluded.
std::vector<std::string> process_arguments();
/// Absolute path of the running executable, when it can be found.
std::optional<std::filesystem::path> executable_path();
}  // namespace framework::gtk
