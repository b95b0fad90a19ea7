/*
 * Finds the user's directories through environment variables, and the process's arguments and
 * executable through /proc, so nothing has to be handed down from main. What cannot be found comes
 * back as an empty optional or an empty list.
 */
#include "framework/gtk/gtk_paths.h"

#include <cstdlib>
#include <fstream>
#include <iterator>

namespace framework::gtk {
namespace {

// The path is only put together; nothing checks that it exists or creates it.
std::optional<std::filesystem::path> xdg_dir(const char* variable, const char* fallback) {
    // The XDG rules ignore relative values.
    if (const char* v = std::getenv(variable); v && v[0] == '/') return std::filesystem::path(v);
    if (const char* home = std::getenv("HOME"); home && home[0] == '/')
        return std::filesystem::path(home) / fallback;
    return std::nullopt;
}

}  // namespace

std::optional<std::filesystem::path> user_config_dir() { return xdg_dir("XDG_CONFIG_HOME", ".config"); }
std::optional<std::filesystem::path> user_data_dir() { return xdg_dir("XDG_DATA_HOME", ".local/share"); }

std::vector<std::string> process_arguments() {
    std::ifstream in("/proc/self/cmdline", std::ios::binary);
    std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::string> args;
    size_t start = 0;
    // Each argument ends in a NUL: "app\0-v\0" gives "app" and "-v". Empty arguments are kept as
    // empty strings.
    while (start < all.size()) {
        auto end = all.find('\0', start);
        if (end == std::string::npos) end = all.size();
        args.push_back(all.substr(start, end - start));
        start = end + 1;
    }
    if (!args.empty()) args.erase(args.begin());
    return args;
}

std::optional<std::filesystem::path> executable_path() {
    std::error_code ec;
    // The error code keeps a failure from throwing.
    auto p = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) return std::nullopt;
    return p;
}

}  // namespace framework::gtk
