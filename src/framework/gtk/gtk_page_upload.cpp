/*
 * Answers a page's upload requests in two stages: an opening request gives the total size and gets
 * a token back, and piece requests then add bytes under that token. answer_page_upload checks the
 * view, its page and the request before it picks a stage. A piece's body is read by a chain of
 * asynchronous reads, read_on starting one and on_read taking its result, until the body ends or
 * passes its limit. Only a complete piece reaches staged_bytes(), through append_piece. Success
 * and refusal both end in finish_with_text.
 */
#include "framework/gtk/gtk_page_upload.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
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

// The GBytes holds a copy of `text` and the stream keeps its own reference to it, so neither the
// string nor `bytes` has to outlive this call.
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
    // The response takes ownership of the headers, so they are not freed here.
    webkit_uri_scheme_response_set_http_headers(response.get(), headers);
    webkit_uri_scheme_request_finish_with_response(request, response.get());
}

// Finishes the request, so callers return straight after it.
void refuse(WebKitURISchemeRequest* request, const std::string& reason) {
    finish_with_text(request, 400, reason);
}

// One piece's body, read asynchronously so the main loop goes on between reads.
struct PieceRead {
    GObjectPtr<WebKitURISchemeRequest> request;
    GObjectPtr<GInputStream> body;
    std::string window_label;
    UploadPiece piece;
    /// The most the body may hold (what the upload lacks, at most one piece's worth); one byte
    /// more is read to see that it ends.
    std::size_t limit;
    // Picks the message for a body that is too long: true when the upload's missing bytes set the
    // limit, false when the piece size did.
    bool limit_is_size;
    /// What arrived, plus the room of the read under way (`pending` bytes).
    std::vector<std::uint8_t> bytes;
    std::size_t pending = 0;
};

void read_on(std::unique_ptr<PieceRead> read);

// The append can still be refused although read_piece checked the token, because the main loop may
// have served other requests while the body was being read.
void append_piece(PieceRead& read) {
    auto refusal = staged_bytes().append(read.piece.token, read.window_label, read.piece.at,
                                         read.bytes.data(), read.bytes.size());
    if (refusal) return refuse(read.request.get(), *refusal);
    finish_with_text(read.request.get(), 200, "");
}

void on_read(GObject* source, GAsyncResult* result, gpointer data) {
    // Takes back the ownership that read_on released, so every return below frees the state and
    // its references.
    std::unique_ptr<PieceRead> read(static_cast<PieceRead*>(data));
    GError* error = nullptr;
    const gssize n = g_input_stream_read_finish(G_INPUT_STREAM(source), result, &error);
    if (n < 0) {
        refuse(read->request.get(), std::string("the upload could not be read: ") + error->message);
        g_error_free(error);
        return;
    }
    // `bytes` was grown by the whole read; keep what arrived.
    read->bytes.resize(read->bytes.size() - read->pending + static_cast<std::size_t>(n));
    // With a limit of 10, an 11th byte lands here and the rest of the body is left unread.
    if (read->bytes.size() > read->limit)
        return refuse(read->request.get(), read->limit_is_size
                                               ? "the upload is larger than its size"
                                               : "an upload's piece holds at most " +
                                                     std::to_string(page_upload_chunk) + " bytes");
    // Zero bytes mark the end of the body. A short read is no end, so anything above zero leads to
    // another read.
    if (n == 0) return append_piece(*read);
    read_on(std::move(read));
}

void read_on(std::unique_ptr<PieceRead> read) {
    const std::size_t at = read->bytes.size();
    // on_read lets at most `limit` bytes through, so this is at least 1: with a limit of 10 and 4
    // bytes held, 7 are asked for. A read of zero bytes would return 0 and pass for the end of the
    // body.
    read->pending = read->limit + 1 - at;
    read->bytes.resize(at + read->pending);
    // These are taken out first because the order in which arguments are evaluated is unspecified,
    // and release() leaves `read` null.
    GInputStream* body = read->body.get();
    void* into = read->bytes.data() + at;
    const std::size_t count = read->pending;
    g_input_stream_read_async(body, into, count, G_PRIORITY_DEFAULT, nullptr, on_read, read.release());
}

// The drop of an upload whose call never comes (its page went away in between).
void drop_expired_later() {
    // One timer runs per opened upload and fires once, a second past the lifetime rather than at
    // its very edge.
    g_timeout_add_seconds(
        static_cast<guint>(staged_bytes_lifetime.count()) + 1,
        [](gpointer) -> gboolean {
            staged_bytes().drop_expired();
            return G_SOURCE_REMOVE;
        },
        nullptr);
}

// The reply's body is the token itself, which the page must send with each piece.
void open_upload(WebKitURISchemeRequest* request, std::string window_label, const UploadOpening& opening) {
    auto token = staged_bytes().open(std::move(window_label), opening.size);
    if (!token) return refuse(request, "the upload is too large");
    drop_expired_later();
    finish_with_text(request, 200, *token);
}

void read_piece(WebKitURISchemeRequest* request, std::string window_label, UploadPiece piece) {
    const auto missing = staged_bytes().missing(piece.token, window_label);
    if (!missing) return refuse(request, "the upload is not waiting");
    auto read = std::make_unique<PieceRead>();
    // The request is only borrowed from the caller, so it is referenced to last through the reads;
    // the body stream comes with a reference of its own and is adopted.
    read->request = GObjectPtr<WebKitURISchemeRequest>::ref(request);
    read->body = GObjectPtr<GInputStream>::adopt(webkit_uri_scheme_request_get_http_body(request));
    read->window_label = std::move(window_label);
    read->piece = std::move(piece);
    // If a piece could hold 1000 bytes, 300 missing bytes would give a limit of 300 set by the
    // size, and 5000 missing would give 1000 set by the piece.
    read->limit = std::min(*missing, page_upload_chunk);
    read->limit_is_size = *missing <= page_upload_chunk;
    // WebKit gives no stream for an empty body.
    if (!read->body) return append_piece(*read);
    // With the full room reserved, the resizing in read_on and on_read does not reallocate.
    read->bytes.reserve(read->limit + 1);
    read_on(std::move(read));
}

}  // namespace

void answer_page_upload(WebKitURISchemeRequest* request) {
    WebKitWebView* view = webkit_uri_scheme_request_get_web_view(request);
    auto window_label = view ? page_bridge_window(view) : std::nullopt;
    if (!window_label) return refuse(request, "this page has no bridge");
    // The uploading page as the view knows it, as for every call of the bridge.
    const char* page = webkit_web_view_get_uri(view);
    if (!page || !is_app_page(page)) return refuse(request, "this page has no bridge");

    std::string_view uri = webkit_uri_scheme_request_get_uri(request);
    std::string_view query;
    // Keeps what lies between '?' and '#': "x?a=1#b" gives "a=1". Without a '#', find returns npos
    // and the rest is kept whole.
    if (auto mark = uri.find('?'); mark != std::string_view::npos) {
        query = uri.substr(mark + 1);
        query = query.substr(0, query.find('#'));
    }
    SoupMessageHeaders* headers = webkit_uri_scheme_request_get_http_headers(request);
    const char* key =
        headers ? soup_message_headers_get_one(headers, page_upload_key_header.data()) : nullptr;
    const char* method = webkit_uri_scheme_request_get_http_method(request);
    // The result is a refusal text, an opening or a piece; the first two return below, so std::get
    // finds the piece.
    auto checked = check_page_upload(method ? method : "", query, key);
    if (auto* refusal = std::get_if<std::string>(&checked)) return refuse(request, *refusal);
    if (auto* opening = std::get_if<UploadOpening>(&checked))
        return open_upload(request, std::move(*window_label), *opening);
    read_piece(request, std::move(*window_label), std::move(std::get<UploadPiece>(checked)));
}

}  // namespace framework::gtk
