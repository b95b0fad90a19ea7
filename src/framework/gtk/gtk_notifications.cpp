// Desktop notifications through GNotification. GIO sends them asynchronously (to the desktop's
// notification service over D-Bus), so a slow or hung service never stalls the caller; the
// synchronous libnotify call would.
#include <gio/gio.h>

#include "framework/gtk/g_object_ptr.h"
#include "framework/gtk/gtk_facilities.h"

namespace framework::gtk {
namespace {

struct Pending {
    GApplication* application;
    std::string title, body;
};

class GtkNotifications : public Notifications {
public:
    explicit GtkNotifications(GApplication* application) : application_(application) {}

    std::optional<std::string> show(const std::string& title, const std::string& body) override {
        if (!application_ || !g_application_get_is_registered(application_))
            return "the application is not registered with the desktop";
        // GApplication belongs to the main thread; from any other thread the request waits
        // for the main loop. On the main thread this runs at once.
        g_main_context_invoke_full(
            nullptr, G_PRIORITY_DEFAULT,
            [](gpointer data) -> gboolean {
                auto* p = static_cast<Pending*>(data);
                auto n = GObjectPtr<GNotification>::adopt(g_notification_new(p->title.c_str()));
                if (!p->body.empty()) g_notification_set_body(n.get(), p->body.c_str());
                g_application_send_notification(p->application, nullptr, n.get());
                return G_SOURCE_REMOVE;
            },
            new Pending{application_, title, body},
            [](gpointer data) { delete static_cast<Pending*>(data); });
        return std::nullopt;
    }

private:
    GApplication* application_;
};

}  // namespace

std::unique_ptr<Notifications> make_notifications(GApplication* application) {
    return std::make_unique<GtkNotifications>(application);
}

}  // namespace framework::gtk
