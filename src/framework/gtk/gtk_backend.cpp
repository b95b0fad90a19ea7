/*
 * Runs the application on GtkApplication and hands out the desktop facilities. start must come
 * first: it initialises GTK, registers the application under its identifier and finds out whether
 * another instance already holds it. run then keeps the main loop going until exit stores a code
 * and quits it. Command lines, this process's own and those of later launches, arrive in one
 * signal handler, which passes the later ones to the single-instance callback. Facilities are made
 * on first use and kept with the backend.
 */
#include "framework/gtk/gtk_backend.h"

#include <gtk/gtk.h>

#include <vector>

#include "framework/gtk/g_object_ptr.h"
#include "framework/gtk/gtk_dialog.h"
#include "framework/gtk/gtk_facilities.h"
#include "framework/gtk/gtk_main_context.h"
#include "framework/gtk/gtk_paths.h"
#include "framework/gtk/gtk_window.h"

namespace framework::gtk {
namespace {

void set_default_icon(const Context& context) {
    if (!context.default_window_icon) return;
    const auto& png = context.default_window_icon->png;
    auto loader = GObjectPtr<GdkPixbufLoader>::adopt(gdk_pixbuf_loader_new());
    // Closing the loader completes the decoding, so the pixbuf is fetched only when both calls
    // succeed; it belongs to the loader, and GTK takes its own reference.
    bool ok = gdk_pixbuf_loader_write(loader.get(), png.data(), png.size(), nullptr) &&
              gdk_pixbuf_loader_close(loader.get(), nullptr);
    // An icon that cannot be decoded leaves the windows with the system's default icon.
    if (GdkPixbuf* pixbuf = ok ? gdk_pixbuf_loader_get_pixbuf(loader.get()) : nullptr)
        gtk_window_set_default_icon(pixbuf);
}

class GtkBackend : public Backend {
public:
    StartResult start(App& app) override {
        if (!gtk_init_check(nullptr, nullptr))
            throw BuildError("failed to initialise GTK: cannot open the display");
        const auto& id = app.context().identity;
        g_set_application_name(id.product_name.c_str());
        g_set_prgname(id.identifier.c_str());
        set_default_icon(app.context());

        bool single = app.has_plugin("single-instance");
        // Without the plugin, the NON_UNIQUE flag lets each launch register as its own primary, so
        // the remote branch below is not taken.
        application_ = GObjectPtr<GtkApplication>::adopt(gtk_application_new(
            id.identifier.c_str(),
            single ? G_APPLICATION_HANDLES_COMMAND_LINE
                   : GApplicationFlags(G_APPLICATION_HANDLES_COMMAND_LINE | G_APPLICATION_NON_UNIQUE)));
        GError* error = nullptr;
        // Registering here, rather than leaving it to g_application_run, settles which instance is
        // primary before the builder runs setup.
        if (!g_application_register(G_APPLICATION(application_.get()), nullptr, &error)) {
            std::string text = error ? error->message : "unknown error";
            g_clear_error(&error);
            throw BuildError("failed to register the application: " + text);
        }
        // Set before the loop can run, since the command-line handler reads it.
        app_ = &app;
        g_signal_connect(application_.get(), "command-line", G_CALLBACK(&GtkBackend::on_command_line), this);
        if (g_application_get_is_remote(G_APPLICATION(application_.get()))) {
            // The running instance gets our arguments through its command-line handler.
            run_application(app);
            return StartResult::handed_to_running_instance;
        }
        return StartResult::primary;
    }

    int run(App& app) override {
        // The hold keeps the loop alive while no window is open; without it g_application_run
        // could return as soon as nothing else held the application.
        g_application_hold(G_APPLICATION(application_.get()));
        run_application(app);
        return exit_code_;
    }

    void exit(int code) override {
        // Stored before quitting, because run returns this value and not the status of
        // g_application_run.
        exit_code_ = code;
        if (application_) g_application_quit(G_APPLICATION(application_.get()));
    }

    void post(std::function<void()> fn) override { post_to_main(std::move(fn)); }

    std::shared_ptr<Window> create_window(App& app, const WindowConfig& config) override {
        return std::make_shared<GtkWebWindow>(app, config);
    }

    // This backend is built for Linux desktops only.
    std::string platform_name() const override { return "linux"; }
    std::optional<std::filesystem::path> user_config_dir() const override { return gtk::user_config_dir(); }
    std::optional<std::filesystem::path> user_data_dir() const override { return gtk::user_data_dir(); }
    std::vector<std::string> process_arguments() const override { return gtk::process_arguments(); }

    // Lends out the application pointer, so this needs start to have run; the same holds for
    // notifications.
    Tray& tray(App& app) override {
        return made(tray_, [&] { return make_tray(app, G_APPLICATION(application_.get())); });
    }
    Notifications& notifications(App&) override {
        return made(notifications_, [&] { return make_notifications(G_APPLICATION(application_.get())); });
    }
    Autostart& autostart(App& app) override {
        return made(autostart_, [&] { return make_autostart(app); });
    }
    GlobalShortcuts& global_shortcut(App& app) override {
        return made(shortcuts_, [&] { return make_global_shortcuts(app); });
    }
    Opener& opener(App&) override {
        return made(opener_, [] { return make_opener(); });
    }
    Dialog& dialog(App&) override {
        return made(dialog_, [] { return make_dialog(); });
    }

private:
    // Makes the facility on the first call and returns the same object afterwards, so the app
    // passed to later calls is ignored.
    template <class T, class Make>
    static T& made(std::unique_ptr<T>& slot, Make make) {
        if (!slot) slot = make();
        return *slot;
    }

    void run_application(App& app) {
        std::vector<std::string> args{app.context().identity.main_binary_name};
        args.insert(args.end(), app.args().begin(), app.args().end());
        std::vector<char*> argv;
        // Pointers are taken once args is complete, since growing it could move the strings; the
        // closing null is not counted in argc.
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        g_application_run(G_APPLICATION(application_.get()), static_cast<int>(args.size()), argv.data());
    }

    static int on_command_line(GApplication*, GApplicationCommandLine* line, gpointer self) {
        auto* b = static_cast<GtkBackend*>(self);
        // The first command line is this process's own, delivered when its loop starts.
        if (!b->seen_own_command_line_) {
            b->seen_own_command_line_ = true;
            if (!g_application_command_line_get_is_remote(line)) return 0;
        }
        const auto* settings = b->app_->plugin_settings<plugins::SingleInstance>();
        if (!settings || !settings->callback) return 0;
        int argc = 0;
        gchar** argv = g_application_command_line_get_arguments(line, &argc);
        std::vector<std::string> args;
        // Index 0 is the binary name put there by run_application: a second launch with --open x
        // sends three entries and the callback gets the last two.
        for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
        g_strfreev(argv);
        // Belongs to the command line object, unlike argv, and may be null; the callback then gets
        // an empty text.
        const gchar* cwd = g_application_command_line_get_cwd(line);
        settings->callback(*b->app_, args, cwd ? cwd : "");
        return 0;
    }

    // Declared first, so it outlives the facilities that use it.
    GObjectPtr<GtkApplication> application_;
    std::unique_ptr<Notifications> notifications_;
    std::unique_ptr<Opener> opener_;
    std::unique_ptr<Dialog> dialog_;
    std::unique_ptr<Autostart> autostart_;
    std::unique_ptr<GlobalShortcuts> shortcuts_;
    std::unique_ptr<Tray> tray_;
    App* app_ = nullptr;
    int exit_code_ = 0;
    bool seen_own_command_line_ = false;
};

}  // namespace

// Answers a maker, not a backend, so no backend exists until Builder::build calls it.
BackendFactory backend_factory() {
    return [] { return std::make_unique<GtkBackend>(); };
}

}  // namespace framework::gtk
