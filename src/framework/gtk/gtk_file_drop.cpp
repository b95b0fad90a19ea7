#include "framework/gtk/gtk_file_drop.h"

#include <gtk/gtk.h>

#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "framework/gtk/g_object_ptr.h"

// WebKitGTK asks a drag for its text/uri-list and shows the page the addresses only: no
// files, so a page's drop of files never happens. Here a drop whose addresses all name files on
// this machine is taken from WebKit; its regular files are handed to the page the way WebKit
// hands any page files: through a file input of the page's own, whose chooser request is
// answered with exactly those files. The input's change then raises a drop event carrying the
// files at the point of the drop. A page never names a path: it can only receive the files of
// a drop the user made, once.

namespace framework::gtk {
namespace {

constexpr const char* uri_list_target = "text/uri-list";
/// The accept type of the page input that takes one drop's files; the drop's id follows it.
constexpr std::string_view dropped_files_type = "application/x-marlix-dropped-files-";
/// Drops handed to the page and not yet asked for; older ones are forgotten.
constexpr std::size_t kept_drops = 4;

bool is_this_host(const char* host) {
    return host == nullptr || *host == '\0' || std::string_view(host) == "localhost" ||
           std::string_view(host) == g_get_host_name();
}

/// The paths of `uris` when every one names a file on this machine; nothing when any does not
/// (a link dragged from a browser stays WebKit's).
std::optional<std::vector<std::string>> local_paths(const std::vector<std::string>& uris) {
    if (uris.empty()) return std::nullopt;
    std::vector<std::string> paths;
    for (const auto& uri : uris) {
        gchar* host = nullptr;
        gchar* path = g_filename_from_uri(uri.c_str(), &host, nullptr);
        const bool local = path && is_this_host(host);
        if (local) paths.emplace_back(path);
        g_free(path);
        g_free(host);
        if (!local) return std::nullopt;
    }
    return paths;
}

/// What of `paths` the page can take as files: folders and the like are left out.
std::vector<std::string> regular_files(const std::vector<std::string>& paths) {
    std::vector<std::string> files;
    for (const auto& path : paths)
        if (g_file_test(path.c_str(), G_FILE_TEST_IS_REGULAR)) files.push_back(path);
    return files;
}

/// The page script that asks for one drop's files and raises the drop with them: @ACCEPT@ is
/// the drop's accept type, @POINT@ its point in CSS pixels.
constexpr std::string_view drop_script_template = R"js((() => {
  const input = document.createElement('input');
  input.type = 'file';
  input.multiple = true;
  input.accept = '@ACCEPT@';
  input.addEventListener('change', () => {
    const data = new DataTransfer();
    for (const file of input.files) data.items.add(file);
    const [clientX, clientY] = [@POINT@];
    const target = document.elementFromPoint(clientX, clientY) ?? document.documentElement;
    target.dispatchEvent(new DragEvent('drop', {
      bubbles: true, cancelable: true, composed: true, clientX, clientY, dataTransfer: data }));
  }, { once: true });
  input.click();
})();)js";

std::string replaced(std::string text, std::string_view name, const std::string& value) {
    text.replace(text.find(name), name.size(), value);
    return text;
}

std::string drop_script(const std::string& id, double x, double y) {
    const std::string script =
        replaced(std::string(drop_script_template), "@ACCEPT@", std::string(dropped_files_type) + id);
    return replaced(script, "@POINT@", std::to_string(x) + ", " + std::to_string(y));
}

class FileDrop {
public:
    explicit FileDrop(WebKitWebView* view) : view_(view) {
        // WebKit's own handlers run after these ones, so a drop taken here never reaches it.
        g_signal_connect(view, "drag-data-received", G_CALLBACK(&FileDrop::on_data_received), this);
        g_signal_connect(view, "drag-drop", G_CALLBACK(&FileDrop::on_drop), this);
        g_signal_connect(view, "run-file-chooser", G_CALLBACK(&FileDrop::on_file_chooser), this);
    }

private:
    struct Point {
        double x, y;
    };
    struct Waiting {
        Point at;
        guint time;
    };
    struct Handed {
        std::string id;
        std::vector<std::string> paths;
    };

    // WebKit asks every drag for its addresses on its first motion; they are read here too.
    static void on_data_received(GtkWidget* widget, GdkDragContext* drag, gint, gint, GtkSelectionData* data,
                                 guint, guint, gpointer self_ptr) {
        auto* self = static_cast<FileDrop*>(self_ptr);
        if (gtk_selection_data_get_target(data) != gdk_atom_intern_static_string(uri_list_target)) return;
        if (self->drag_.get() != drag) {
            self->drag_ = GObjectPtr<GdkDragContext>::ref(drag);
            self->waiting_.reset();
        }
        std::vector<std::string> uris;
        if (gchar** list = gtk_selection_data_get_uris(data)) {
            for (gchar** uri = list; *uri; ++uri) uris.emplace_back(*uri);
            g_strfreev(list);
        }
        self->uris_ = std::move(uris);
        if (!self->waiting_) return;
        // The drop came first and is taken already: WebKit, which has seen the drop end, must
        // not start on the drag now.
        g_signal_stop_emission_by_name(widget, "drag-data-received");
        const Waiting waiting = *std::exchange(self->waiting_, std::nullopt);
        const auto paths = local_paths(*self->uris_);
        self->finish(drag, paths ? regular_files(*paths) : std::vector<std::string>{}, waiting.at,
                     waiting.time);
    }

    static gboolean on_drop(GtkWidget*, GdkDragContext* drag, gint x, gint y, guint time, gpointer self_ptr) {
        auto* self = static_cast<FileDrop*>(self_ptr);
        // A drag out of the program's own pages (a link in a note, say) is never taken for the
        // files it may name: only a drop from another program is.
        if (gtk_drag_get_source_widget(drag) != nullptr) return FALSE;
        if (!g_list_find(gdk_drag_context_list_targets(drag), gdk_atom_intern_static_string(uri_list_target)))
            return FALSE;
        const Point at{static_cast<double>(x), static_cast<double>(y)};
        if (self->drag_.get() == drag && self->uris_) {
            const auto paths = local_paths(*self->uris_);
            if (!paths) return FALSE;
            self->finish(drag, regular_files(*paths), at, time);
            return TRUE;
        }
        // Released before its addresses arrived: wait for them. Should they not name files,
        // the drop comes to nothing, which WebKit without them could not do better.
        self->drag_ = GObjectPtr<GdkDragContext>::ref(drag);
        self->uris_.reset();
        self->waiting_ = Waiting{at, time};
        return TRUE;
    }

    static gboolean on_file_chooser(WebKitWebView*, WebKitFileChooserRequest* request, gpointer self_ptr) {
        auto* self = static_cast<FileDrop*>(self_ptr);
        const gchar* const* types = webkit_file_chooser_request_get_mime_types(request);
        if (!types || !types[0] || types[1] || !std::string_view(types[0]).starts_with(dropped_files_type))
            return FALSE;
        const std::string_view id = std::string_view(types[0]).substr(dropped_files_type.size());
        for (auto it = self->handed_.begin(); it != self->handed_.end(); ++it) {
            if (it->id != id) continue;
            std::vector<const gchar*> paths;
            for (const auto& path : it->paths) paths.push_back(path.c_str());
            paths.push_back(nullptr);
            webkit_file_chooser_request_select_files(request, paths.data());
            self->handed_.erase(it);
            return TRUE;
        }
        // Asked for files no drop holds (now): nothing, and no chooser either.
        webkit_file_chooser_request_cancel(request);
        return TRUE;
    }

    /// Ends the drag's drop and hands its files to the page at `at` (the view's pixels).
    void finish(GdkDragContext* drag, std::vector<std::string> files, Point at, guint time) {
        gtk_drag_finish(drag, !files.empty(), FALSE, time);
        if (files.empty()) return;
        gchar* uuid = g_uuid_string_random();
        std::string id = uuid;
        g_free(uuid);
        handed_.push_back({id, std::move(files)});
        if (handed_.size() > kept_drops) handed_.pop_front();
        const double zoom = webkit_web_view_get_zoom_level(view_);
        const std::string script = drop_script(id, at.x / zoom, at.y / zoom);
        webkit_web_view_evaluate_javascript(view_, script.c_str(), static_cast<gssize>(script.size()),
                                            nullptr, nullptr, nullptr, nullptr, nullptr);
    }

    WebKitWebView* view_;
    /// The drag whose addresses are in uris_ (held, so that no later drag can share its address).
    GObjectPtr<GdkDragContext> drag_;
    std::optional<std::vector<std::string>> uris_;
    /// A drop on drag_ that came before its addresses.
    std::optional<Waiting> waiting_;
    std::deque<Handed> handed_;
};

}  // namespace

void install_file_drop(WebKitWebView* view) {
    g_object_set_data_full(G_OBJECT(view), "marlix-file-drop", new FileDrop(view),
                           [](gpointer drop) { delete static_cast<FileDrop*>(drop); });
}

}  // namespace framework::gtk
