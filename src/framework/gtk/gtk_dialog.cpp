#include "framework/gtk/gtk_dialog.h"

#include <gtk/gtk.h>

#include "framework/gtk/g_object_ptr.h"

namespace framework::gtk {
namespace {

struct PendingSave {
    GObjectPtr<GtkFileChooserNative> chooser;
    std::function<void(std::optional<SaveLocation>)> done;
};

void on_response(GtkNativeDialog* dialog, gint response, gpointer data) {
    auto* pending = static_cast<PendingSave*>(data);
    std::optional<SaveLocation> chosen;
    if (response == GTK_RESPONSE_ACCEPT) {
        if (auto file = GObjectPtr<GFile>::adopt(gtk_file_chooser_get_file(GTK_FILE_CHOOSER(dialog)))) {
            SaveLocation location;
            if (char* path = g_file_get_path(file.get())) {
                location.path = path;
                g_free(path);
            }
            char* uri = g_file_get_uri(file.get());
            location.uri = uri ? uri : "";
            g_free(uri);
            chosen = std::move(location);
        }
    }
    auto done = std::move(pending->done);
    delete pending;
    done(std::move(chosen));
}

class GtkDialog : public Dialog {
public:
    void save_file(const std::string& default_name,
                   std::function<void(std::optional<SaveLocation>)> done) override {
        // No title, owner window, folder or filter: the platform's defaults.
        auto owned = GObjectPtr<GtkFileChooserNative>::adopt(
            gtk_file_chooser_native_new(nullptr, nullptr, GTK_FILE_CHOOSER_ACTION_SAVE, nullptr, nullptr));
        GtkFileChooserNative* chooser = owned.get();
        gtk_file_chooser_set_current_name(GTK_FILE_CHOOSER(chooser), default_name.c_str());
        // Replacing a file the user did not mean to lose is asked about, as the platform's
        // save dialogs do elsewhere.
        gtk_file_chooser_set_do_overwrite_confirmation(GTK_FILE_CHOOSER(chooser), TRUE);
        // The dialog stays alive until it answered; the pending save owns it till then.
        auto* pending = new PendingSave{std::move(owned), std::move(done)};
        g_signal_connect(chooser, "response", G_CALLBACK(on_response), pending);
        gtk_native_dialog_show(GTK_NATIVE_DIALOG(chooser));
    }
};

}  // namespace

std::unique_ptr<Dialog> make_dialog() { return std::make_unique<GtkDialog>(); }

}  // namespace framework::gtk
