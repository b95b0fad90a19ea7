/*
 * Builds the two process-wide WebKit contexts and answers requests for the application's own
 * scheme. The application's context registers a handler that sends page uploads to their own code
 * and serves everything else from the embedded assets; the isolated context has separate storage
 * and no such handler. Both are made on first call and kept for the life of the process, so the
 * App given to the first call must outlive the requests. Window addresses are completed by
 * page_address, which leads relative ones back to that handler.
 */
#include "framework/gtk/gtk_web_context.h"

#include "framework/bridge/staged_bytes.h"
#include "framework/gtk/g_object_ptr.h"
#include "framework/gtk/gtk_page_upload.h"
#include "framework/protocol/app_protocol.h"

namespace framework::gtk {
namespace {

void answer_scheme_request(WebKitURISchemeRequest* request, gpointer user_data) {
    if (is_page_upload(webkit_uri_scheme_request_get_path(request))) return answer_page_upload(request);
    auto& app = *static_cast<App*>(user_data);
    const auto& ctx = app.context();
    // Failure needs no branch here: a missing asset comes back as an ordinary response with status
    // 404 and a text body.
    Response r = serve_asset(ctx.assets, ctx.content_policy, webkit_uri_scheme_request_get_uri(request));
    // The bytes copy lives as long as the stream reading it.
    GBytes* bytes = g_bytes_new(r.body.data(), r.body.size());
    auto stream = GObjectPtr<GInputStream>::adopt(g_memory_input_stream_new_from_bytes(bytes));
    // The stream holds its own reference to the bytes, so this one can be dropped at once.
    g_bytes_unref(bytes);
    auto response = GObjectPtr<WebKitURISchemeResponse>::adopt(
        webkit_uri_scheme_response_new(stream.get(), static_cast<gint64>(r.body.size())));
    webkit_uri_scheme_response_set_status(response.get(), static_cast<guint>(r.status), nullptr);
    webkit_uri_scheme_response_set_content_type(response.get(), r.mime.c_str());
    // Setting headers replaces all of them, the content type included, so it is repeated here.
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    for (const auto& [name, value] : r.headers)
        soup_message_headers_append(headers, name.c_str(), value.c_str());
    // The response takes ownership of the headers, so they must not be freed here.
    webkit_uri_scheme_response_set_http_headers(response.get(), headers);
    webkit_uri_scheme_request_finish_with_response(request, response.get());
}

std::string folder(const std::optional<std::filesystem::path>& base, const char* sub) {
    return base ? (*base / sub).string() : std::string();
}

}  // namespace

WebKitWebContext* app_web_context(App& app) {
    // The lambda runs on the first call only; later calls return the same context and ignore their
    // argument.
    static WebKitWebContext* context = [&] {
        auto data = app.data_dir();
        // Without a data folder the storage is ephemeral: cookies and local storage last only as
        // long as the process. The temporary folder strings live until the end of the whole
        // expression, which covers the call that reads them.
        auto manager = GObjectPtr<WebKitWebsiteDataManager>::adopt(
            data ? webkit_website_data_manager_new("base-data-directory", folder(data, "webview").c_str(),
                                                   "base-cache-directory",
                                                   folder(data, "webview-cache").c_str(), nullptr)
                 : webkit_website_data_manager_new_ephemeral());
        WebKitWebContext* ctx = webkit_web_context_new_with_website_data_manager(manager.get());
        auto* security = webkit_web_context_get_security_manager(ctx);
        // The scheme is passed as a C string, so app_scheme must view null-terminated text.
        webkit_security_manager_register_uri_scheme_as_secure(security, app_scheme.data());
        webkit_security_manager_register_uri_scheme_as_cors_enabled(security, app_scheme.data());
        webkit_web_context_register_uri_scheme(ctx, app_scheme.data(), &answer_scheme_request, &app, nullptr);
        return ctx;
    }();
    return context;
}

WebKitWebContext* isolated_web_context(App& app) {
    static WebKitWebContext* context = [&] {
        auto data = app.data_dir();
        auto manager = GObjectPtr<WebKitWebsiteDataManager>::adopt(
            data ? webkit_website_data_manager_new("base-data-directory", folder(data, "signin").c_str(),
                                                   "base-cache-directory",
                                                   folder(data, "signin-cache").c_str(), nullptr)
                 : webkit_website_data_manager_new_ephemeral());
        // The application's scheme is not registered, so pages of other sites shown here cannot
        // load the embedded assets.
        return webkit_web_context_new_with_website_data_manager(manager.get());
    }();
    return context;
}

std::string page_address(const std::string& url) {
    // Only "://" marks an address as absolute; any other text is taken as a path under app_origin,
    // with a leading slash added if it lacks one.
    if (url.find("://") != std::string::npos) return url;
    std::string path = url.starts_with('/') ? url : "/" + url;
    return std::string(app_origin) + path;
}

}  // namespace framework::gtk
