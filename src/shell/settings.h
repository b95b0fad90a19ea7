#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>

namespace shell {

/// The shell's one persistent preference, kept in settings.json.
struct Settings {
    /// True once the user has been told that closing the main window keeps the program
    /// running in the tray.
    bool told_about_tray = false;
};

/// settings.json inside the configuration folder; nothing when the folder is unknown.
std::optional<std::filesystem::path> settings_path(const std::optional<std::filesystem::path>& config_dir);

/// The largest settings file that is read, in bytes. The record itself is 29 bytes; room is
/// left for the members an older file may hold.
inline constexpr std::size_t settings_size_limit = 16 * 1024;

/// Reads the settings file. Never fails: no path, a missing or unreadable file, text that is
/// not UTF-8 and anything that is not a well-formed settings record all give the defaults.
/// Anything but a regular file (a folder, a FIFO, a device), and a file larger than
/// `settings_size_limit`, is unreadable; neither is waited for or read.
///
/// Accepted forms are an object, whose "told_about_tray" member (if present, once) must be a
/// boolean while other members are checked for well-formedness and ignored, or an array
/// holding exactly one boolean. Only space, tab, line feed and carriage return may surround
/// the value; a byte-order mark is not accepted. At most 128 objects and arrays may be open at
/// once, counting the outermost one.
Settings load_settings(const std::optional<std::filesystem::path>& path);

/// Pretty JSON with a two-space indent and no trailing newline.
std::string write_settings(const Settings& settings);

/// Creates the file or replaces its whole content with `text`, in place (no temporary file).
/// Returns a description of the failure, or nothing on success. Something other than a
/// regular file in the file's place (a FIFO, say) is a failure, found without waiting.
std::optional<std::string> save_settings(const std::filesystem::path& path, const std::string& text);

/// The write steps of the close handler: create the file's folder and its missing parents,
/// then save the record. Both steps ignore their errors, and the save is tried even when the
/// folder could not be made. Does nothing without a path.
void persist_settings(const std::optional<std::filesystem::path>& path, const Settings& settings);

}  // namespace shell
