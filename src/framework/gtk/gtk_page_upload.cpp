#include "framework/gtk/gtk_page_upload.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "framework/bridge/page_bridge.h"
#include "framework/bridge/staged_bytes.h"
#include "framework/gtk/g_object_ptr.h"
#include "framework/gtk/gtk_page_bridge.h"

namespace framework::gtk {
namespace {

// One read copies this much on the main thread: a few milliseconds, so the loop stays free.
constexpr std::size_t read_chunk = 4 * 1024 * 1024;

void finish_with_text(WebKitURISchemeRequest* request, guint status, const std::string& text) {
    GBytes* bytes = g_bytes_new(text.data(), text.size());
    auto stream = GObjectPtr<GInputStream>::adopt(g_memory_input_stream_new_from_bytes(bytes));
    g_bytes_unref(bytes);
    auto response = GObjectPtr<WebKitURISchemeResponse>::adopt(
        webkit_uri_scheme_response_new(stream.get(), static_cast<gint64>(text.size())));
    webkit_uri_scheme_response_set_status(response.get(), status, nullptr);
    // Setting headers replaces all of them, the content type included.
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    soup_message_headers_append(headers, "Content-Type", "text/plain; charset=utf-8");
    soup_message_headers_append(headers, "Cache-Control", "no-store");
    webkit_uri_scheme_response_set_http_headers(response.get(), headers);
    webkit_uri_scheme_request_finish_with_response(request, response.get());
}

void refuse(WebKitURISchemeRequest* request, const std::string& reason) { finish_with_text(request, 400, reason); }

struct Upload {
    GObjectPtr<WebKitURISchemeRequest> request;
    GObjectPtr<GInputStream> body;
    std::string window_label;
    std::size_t size;
    /// Reserved whole up front, so it never moves while it fills; its size is what arrived,
    /// plus the chunk being read.
    std::vector<std::uint8_t> bytes;
    std::size_t filled = 0;
    /// The last read looks past the announced size and must find the end of the body.
    bool past_end = false;
    std::uint8_t beyond = 0;
};

void read_on(std::unique_ptr<Upload> upload);

void on_read(GObject* source, GAsyncResult* result, gpointer data) {
    std::unique_ptr<Upload> upload(static_cast<Upload*>(data));
    GError* error = nullptr;
    const gssize n = g_input_stream_read_finish(G_INPUT_STREAM(source), result, &error);
    if (n < 0) {
        refuse(upload->request.get(), std::string("the upload could not be read: ") + error->message);
        g_error_free(error);
        return;
    }
    if (upload->past_end) {
        if (n > 0) return refuse(upload->request.get(), "the upload is larger than its size");
        const std::string token = staged_bytes().stage(std::move(upload->window_label), std::move(upload->bytes));
        // Drops the upload if its call never comes (the page went away in between).
        g_timeout_add_seconds(
            static_cast<guint>(staged_bytes_lifetime.count()) + 1,
            [](gpointer) -> gboolean {
                staged_bytes().drop_expired();
                return G_SOURCE_REMOVE;
            },
            nullptr);
        return finish_with_text(upload->request.get(), 200, token);
    }
    if (n == 0) return refuse(upload->request.get(), "the upload is smaller than its size");
    upload->filled += static_cast<std::size_t>(n);
    upload->bytes.resize(upload->filled);
    read_on(std::move(upload));
}

void read_on(std::unique_ptr<Upload> upload) {
    void* into = &upload->beyond;
    std::size_t count = 1;
    if (upload->filled < upload->size) {
        count = std::min(read_chunk, upload->size - upload->filled);
        upload->bytes.resize(upload->filled + count);
        into = upload->bytes.data() + upload->filled;
    } else {
        upload->past_end = true;
    }
    GInputStream* body = upload->body.get();
    g_input_stream_read_async(body, into, count, G_PRIORITY_DEFAULT, nullptr, on_read, upload.release());
}

}  // namespace

void answer_page_upload(WebKitURISchemeRequest* request) {
    WebKitWebView* view = webkit_uri_scheme_request_get_web_view(request);
    const auto window_label = view ? page_bridge_window(view) : std::nullopt;
    if (!window_label) return refuse(request, "this page has no bridge");
    // The uploading page as the view knows it, as for every call of the bridge.
    const char* page = webkit_web_view_get_uri(view);
    if (!page || !is_app_page(page)) return refuse(request, "this page has no bridge");

    std::string_view uri = webkit_uri_scheme_request_get_uri(request);
    std::string_view query;
    if (auto mark = uri.find('?'); mark != std::string_view::npos) {
        query = uri.substr(mark + 1);
        query = query.substr(0, query.find('#'));
    }
    SoupMessageHeaders* headers = webkit_uri_scheme_request_get_http_headers(request);
    const char* key = headers ? soup_message_headers_get_one(headers, page_upload_key_header.data()) : nullptr;
    const char* method = webkit_uri_scheme_request_get_http_method(request);
    auto checked = check_page_upload(method ? method : "", query, key);
    if (auto* refusal = std::get_if<std::string>(&checked)) return refuse(request, *refusal);

    auto upload = std::make_unique<Upload>();
    upload->request = GObjectPtr<WebKitURISchemeRequest>::ref(request);
    upload->body = GObjectPtr<GInputStream>::adopt(webkit_uri_scheme_request_get_http_body(request));
    upload->window_label = *window_label;
    upload->size = std::get<std::size_t>(checked);
    if (!upload->body) {
        // WebKit gives no stream for an empty body.
        if (upload->size != 0) return refuse(request, "the upload is smaller than its size");
        return finish_with_text(request, 200, staged_bytes().stage(*window_label, {}));
    }
    try {
        // Reserved whole, so the buffer is never moved while it fills.
        upload->bytes.reserve(upload->size);
    } catch (const std::exception&) {
        return refuse(request, "the upload is too large");
    }
    read_on(std::move(upload));
}

}  // namespace framework::gtk
