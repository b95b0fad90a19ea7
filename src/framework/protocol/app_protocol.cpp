/*
 * Turns a request address into a response from the embedded, Brotli-compressed assets. The address
 * is reduced to a decoded path, the path is matched to an asset key with fallbacks, and the
 * unpacked body is given a media type from its content or name. HTML pages also get a
 * Content-Security-Policy header when a policy is set.
 */
#include "framework/protocol/app_protocol.h"

#include <array>

#include "framework/protocol/brotli.h"

namespace framework {
namespace {

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::string percent_decode(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        // An escape is decoded only when both hex digits are present: "%41" becomes "A", while
        // "%4" and "%zz" are copied unchanged.
        if (s[i] == '%' && i + 2 < s.size()) {
            int hi = hex_value(s[i + 1]), lo = hex_value(s[i + 2]);
            if (hi >= 0 && lo >= 0) {
                out += static_cast<char>(hi * 16 + lo);
                i += 2;
                continue;
            }
        }
        out += s[i];
    }
    return out;
}

std::string_view extension_type(std::string_view path) {
    struct Entry {
        std::string_view ext, type;
    };
    static constexpr std::array<Entry, 17> table{{
        {".html", "text/html"},
        {".htm", "text/html"},
        {".js", "text/javascript"},
        {".mjs", "text/javascript"},
        {".css", "text/css"},
        {".json", "application/json"},
        {".webmanifest", "application/manifest+json"},
        {".svg", "image/svg+xml"},
        {".png", "image/png"},
        {".ico", "image/vnd.microsoft.icon"},
        {".jpg", "image/jpeg"},
        {".webp", "image/webp"},
        {".ttf", "font/ttf"},
        {".otf", "font/otf"},
        {".woff2", "font/woff2"},
        {".woff", "font/woff"},
        {".txt", "text/plain"},
    }};
    for (const auto& e : table)
        if (path.ends_with(e.ext)) return e.type;
    return {};
}

// Only signatures that cannot be mistaken for text; anything textual is settled by extension.
std::string_view signature_type(std::string_view c) {
    auto starts = [&](std::string_view sig) { return c.substr(0, sig.size()) == sig; };
    using namespace std::string_view_literals;
    if (starts("\x89PNG\r\n\x1a\n"sv)) return "image/png";
    if (starts("\xff\xd8\xff"sv)) return "image/jpeg";
    if (starts("GIF87a"sv) || starts("GIF89a"sv)) return "image/gif";
    if (starts("\0\0\1\0"sv)) return "image/vnd.microsoft.icon";
    if (c.size() >= 12 && starts("RIFF"sv) && c.substr(8, 4) == "WEBP"sv) return "image/webp";
    if (starts("wOF2"sv)) return "font/woff2";
    if (starts("wOFF"sv)) return "font/woff";
    if (starts("\0\1\0\0"sv) || starts("true"sv)) return "font/ttf";
    if (starts("OTTO"sv)) return "font/otf";
    if (starts("%PDF-"sv)) return "application/pdf";
    return {};
}

}  // namespace

std::string request_path(std::string_view uri) {
    auto scheme_end = uri.find("://");
    std::string_view rest = scheme_end == std::string_view::npos ? uri : uri.substr(scheme_end + 3);
    if (scheme_end != std::string_view::npos) {
        auto slash = rest.find_first_of("/?#");
        rest = slash == std::string_view::npos ? std::string_view{} : rest.substr(slash);
    }
    rest = rest.substr(0, rest.find_first_of("?#"));
    if (rest.ends_with('/')) rest.remove_suffix(1);
    // Decoded only after the query and fragment are cut off, so an escaped "%3F" stays part of the
    // file name.
    std::string path = percent_decode(rest);
    if (path.empty() || path.front() != '/') path.insert(path.begin(), '/');
    return path;
}

std::optional<std::string> resolve_asset_key(const EmbeddedAssetSet& assets, std::string_view path) {
    std::string p(path);
    if (p == "/") p.clear();
    // "/docs" is tried as "/docs", "/docs.html", "/docs/index.html" and last "/index.html", so an
    // unknown path gets the start page and the page's own routing can handle it. For "/" the first
    // candidate is empty and skipped.
    for (std::string candidate : {p, p + ".html", p + "/index.html", std::string("/index.html")})
        if (!candidate.empty() && assets.find(candidate)) return candidate;
    return std::nullopt;
}

std::string media_type(std::string_view path, std::string_view content) {
    // SVG is text without a signature, so its name decides. For other files the content wins over
    // the name: JPEG bytes stored as "a.png" are sent as image/jpeg.
    if (path.ends_with(".svg")) return "image/svg+xml";
    if (auto t = signature_type(content); !t.empty()) return std::string(t);
    if (auto t = extension_type(path); !t.empty()) return std::string(t);
    return "application/octet-stream";
}

Response serve_asset(const EmbeddedAssetSet& assets, const std::optional<ContentPolicy>& policy,
                     std::string_view uri) {
    Response r;
    auto key = resolve_asset_key(assets, request_path(uri));
    auto stored = key ? assets.find(*key) : std::nullopt;
    auto body = stored ? brotli_decompress(*stored) : std::nullopt;
    if (!body) {
        // Only a build without a page, or damaged data, gets here.
        r.status = 404;
        r.mime = "text/plain";
        r.body = "not found";
        return r;
    }
    r.body = std::move(*body);
    // Uses the key that was found, not the requested path: "/docs" may have led to "/docs.html".
    r.mime = media_type(*key, r.body);
    r.headers.emplace_back("Content-Type", r.mime);
    if (key->ends_with(".html") && policy) {
        auto page = assets.page_digests.find(*key);
        // Static because the conditional below needs an lvalue to refer to, which spares a copy of
        // the page's digests.
        static const std::vector<std::string> none;
        r.headers.emplace_back(
            "Content-Security-Policy",
            policy->for_page(assets.script_digests, page == assets.page_digests.end() ? none : page->second)
                .text());
    }
    return r;
}

}  // namespace framework
