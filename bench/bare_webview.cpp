// Baseline for the start-up benchmark: the least a WebKitGTK program must do to show the same
// page. One window, one web view, the page's bytes decompressed up front and served from
// memory with their media types and the page's policy header.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <map>
#include <string>

#include "context/context.h"
#include "framework/protocol/app_protocol.h"
#include "framework/protocol/brotli.h"

namespace {

// main fills a table of decompressed assets before the event loop starts, and answer serves each
// app: request from it. The key is the asset path, so a request is reduced to its path before the
// lookup. The table must stay unchanged once loading begins, because the response streams read
// straight from its strings.
struct Served {
    std::string mime;
    std::string body;
    std::string policy;
};
std::map<std::string, Served> pages;

// A path that is not in the table gets the entry of /index.html, so the asset set has to contain
// that key.
void answer(WebKitURISchemeRequest* request, gpointer) {
    std::string path = framework::request_path(webkit_uri_scheme_request_get_uri(request));
    auto it = pages.find(path);
    if (it == pages.end()) it = pages.find("/index.html");
    const Served& s = it->second;
    // The stream borrows the bytes and has no free function; they stay valid because the table
    // lives until the program ends.
    GInputStream* stream = g_memory_input_stream_new_from_data(s.body.data(), s.body.size(), nullptr);
    WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, s.body.size());
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    soup_message_headers_append(headers, "Content-Type", s.mime.c_str());
    if (!s.policy.empty()) soup_message_headers_append(headers, "Content-Security-Policy", s.policy.c_str());
    // The response takes ownership of the headers, so they are not released here.
    webkit_uri_scheme_response_set_http_headers(response, headers);
    webkit_uri_scheme_response_set_content_type(response, s.mime.c_str());
    webkit_uri_scheme_request_finish_with_response(request, response);
    // WebKit holds its own references by now; these calls drop the ones made in this function.
    g_object_unref(response);
    g_object_unref(stream);
}

}  // namespace

int main(int argc, char** argv) {
    gtk_init(&argc, &argv);
    auto assets = framework::embedded_asset_set();
    auto policy =
        context::content_policy(context::build_settings()).for_page(assets.script_digests, {}).text();
    for (const auto& e : assets.entries) {
        std::string key(e.key);
        // An asset that fails to decompress is served with an empty body and does not stop the
        // program.
        auto body = framework::brotli_decompress(e.compressed).value_or("");
        // Only HTML entries get a policy. For the others the string is empty and answer leaves the
        // header out.
        pages[key] = {framework::media_type(key, body), body, key.ends_with(".html") ? policy : ""};
    }
    WebKitWebContext* context = webkit_web_context_new_ephemeral();
    webkit_security_manager_register_uri_scheme_as_secure(webkit_web_context_get_security_manager(context),
                                                          "app");
    // The scheme has to be registered before the view loads its first address.
    webkit_web_context_register_uri_scheme(context, "app", answer, nullptr, nullptr);
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window), "Bare WebKitGTK");
    gtk_window_set_default_size(GTK_WINDOW(window), 1200, 800);
    // The context can only be given at construction, hence g_object_new with the property.
    GtkWidget* view = GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, nullptr));
    gtk_container_add(GTK_CONTAINER(window), view);
    g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
    webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), "app://localhost/index.html");
    gtk_widget_show_all(window);
    gtk_main();
}
