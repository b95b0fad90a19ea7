// The system opener: the desktop's default handler for the address's scheme (x-scheme-handler
// and MIME associations), as xdg-open would pick it.
#include <gtk/gtk.h>

#include "framework/gtk/g_object_ptr.h"
#include "framework/gtk/gtk_facilities.h"

namespace framework::gtk {
namespace {

class GtkOpener : public Opener {
public:
    std::optional<std::string> open_url(const std::string& url) override {
        GObjectPtr<GAppLaunchContext> context;
        if (GdkDisplay* display = gdk_display_get_default())
            context = GObjectPtr<GAppLaunchContext>::adopt(
                G_APP_LAUNCH_CONTEXT(gdk_display_get_app_launch_context(display)));
        GError* error = nullptr;
        bool ok = g_app_info_launch_default_for_uri(url.c_str(), context.get(), &error);
        if (ok) return std::nullopt;
        std::string text = error ? error->message : "no application can open " + url;
        g_clear_error(&error);
        return text;
    }
};

}  // namespace

std::unique_ptr<Opener> make_opener() { return std::make_unique<GtkOpener>(); }

}  // namespace framework::gtk
