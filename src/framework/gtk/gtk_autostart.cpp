// Start at sign-in through an XDG autostart entry: $XDG_CONFIG_HOME/autostart/<identifier>.desktop,
// which every desktop following the Desktop Application Autostart rules runs at sign-in.
#include <glib.h>
#include <glib/gstdio.h>

#include <cerrno>
#include <cstring>

#include "framework/app.h"
#include "framework/gtk/gtk_desktop_entry.h"
#include "framework/gtk/gtk_facilities.h"
#include "framework/gtk/gtk_paths.h"

namespace framework::gtk {
namespace {

// Turns a GLib error into text and frees it, so the caller must not touch error afterwards;
// fallback is used only when the call failed without setting one.
std::string take_message(GError* error, const std::string& fallback) {
    std::string text = error ? error->message : fallback;
    if (error) g_error_free(error);
    return text;
}

// Keeps no state of its own: the entry file is the whole record, so each query sees changes made
// outside the program.
class XdgAutostart : public Autostart {
public:
    explicit XdgAutostart(App& app) : app_(app) {}

    AutostartQuery is_enabled() override {
        auto path = entry_path();
        if (!path) return {false, "the configuration folder is unknown"};
        // No file is the plain off state, not an error; a file that exists but cannot be loaded
        // answers off with an error below.
        if (!g_file_test(path->c_str(), G_FILE_TEST_EXISTS)) return {false, std::nullopt};
        GKeyFile* file = g_key_file_new();
        GError* error = nullptr;
        bool loaded = g_key_file_load_from_file(file, path->c_str(), G_KEY_FILE_NONE, &error);
        AutostartQuery answer;
        if (!loaded) {
            answer = {false, take_message(error, "cannot read " + path->string())};
        } else {
            // The autostart rules: Hidden=true means the user turned the entry off.
            bool hidden = g_key_file_get_boolean(file, G_KEY_FILE_DESKTOP_GROUP,
                                                 G_KEY_FILE_DESKTOP_KEY_HIDDEN, nullptr);
            // A missing Hidden key reads as false, so an entry without it counts as enabled.
            answer = {!hidden, std::nullopt};
        }
        g_key_file_free(file);
        return answer;
    }

    std::optional<std::string> enable() override {
        auto path = entry_path();
        if (!path) return "the configuration folder is unknown";
        auto program = executable_path();
        if (!program) return "the program's own path is unknown";
        // The program comes first, then the plugin's arguments: with --quiet configured, argv is
        // the program's path followed by --quiet.
        std::vector<std::string> argv{program->string()};
        if (const auto* settings = app_.plugin_settings<plugins::Autostart>())
            argv.insert(argv.end(), settings->args.begin(), settings->args.end());
        if (g_mkdir_with_parents(path->parent_path().c_str(), 0700) != 0)
            return "cannot create " + path->parent_path().string() + ": " + std::strerror(errno);
        std::string text = application_entry(app_.context().identity.product_name, argv);
        GError* error = nullptr;
        // Replaces the whole file, so enable can be called again and a Hidden=true from an earlier
        // entry does not survive.
        if (!g_file_set_contents(path->c_str(), text.data(), static_cast<gssize>(text.size()), &error))
            return take_message(error, "cannot write " + path->string());
        return std::nullopt;
    }

    std::optional<std::string> disable() override {
        auto path = entry_path();
        if (!path) return "the configuration folder is unknown";
        // An entry already gone counts as success, so disable can be called twice.
        if (g_remove(path->c_str()) != 0 && errno != ENOENT)
            return "cannot remove " + path->string() + ": " + std::strerror(errno);
        return std::nullopt;
    }

private:
    std::optional<std::filesystem::path> entry_path() const {
        auto base = user_config_dir();
        if (!base) return std::nullopt;
        // Appended as text since the identifier may hold dots: org.example.app becomes
        // org.example.app.desktop, where replacing the extension would cut off .app.
        return *base / "autostart" / (app_.context().identity.identifier + ".desktop");
    }

    App& app_;
};

}  // namespace

std::unique_ptr<Autostart> make_autostart(App& app) { return std::make_unique<XdgAutostart>(app); }

}  // namespace framework::gtk
