/*
 * Keeps byte arrays that a page uploads ahead of a call until they are taken by token.
 * check_page_upload sorts a request into an opening, which gives a size, or a piece, which gives a
 * token and an offset. StagedBytes::open hands out the token, append adds pieces in order, and
 * take removes the upload. An upload is found only under its token and the window label it was
 * opened with, and it expires when left untouched too long. One mutex guards the shared map, and
 * the methods ending in _locked expect the caller to hold it.
 */
#include "framework/bridge/staged_bytes.h"

#include <algorithm>
#include <limits>
#include <stdexcept>

#include "framework/bridge/page_bridge.h"
#include "framework/bridge/secret_token.h"

namespace framework {
namespace {

// A count in decimal digits, nothing else.
std::optional<std::size_t> count_of(std::string_view digits) {
    if (digits.empty()) return std::nullopt;
    std::size_t value = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') return std::nullopt;
        const auto digit = static_cast<std::size_t>(c - '0');
        // Tested before multiplying so the sum cannot wrap. If the maximum were 255, value 25 with
        // digit 6 would give (255 - 6) / 10 = 24, and 25 is refused.
        if (value > (std::numeric_limits<std::size_t>::max() - digit) / 10) return std::nullopt;
        value = value * 10 + digit;
    }
    return value;
}

// The value of `name=` at the front of `query`, up to the next "&"; `query` moves past it.
std::optional<std::string_view> take_parameter(std::string_view& query, std::string_view name) {
    // The size test keeps the index in range, and the "=" test stops "sizes=3" from matching
    // "size". On a mismatch `query` is untouched, so the caller can try another name.
    if (!query.starts_with(name) || query.size() == name.size() || query[name.size()] != '=')
        return std::nullopt;
    query.remove_prefix(name.size() + 1);
    const auto end = query.find('&');
    const auto value = query.substr(0, end);
    query = end == std::string_view::npos ? std::string_view() : query.substr(end + 1);
    return value;
}

}  // namespace

bool is_page_upload(std::string_view path) { return path == page_upload_path; }

std::variant<UploadOpening, UploadPiece, std::string> check_page_upload(std::string_view method,
                                                                        std::string_view query,
                                                                        const char* key_header) {
    if (method != "POST") return std::string("an upload must be a POST request");
    // The null test must come first, since a string_view cannot be built from a null pointer.
    if (!key_header || !same_token(key_header, invoke_key())) return std::string("invalid invoke key");
    const std::string malformed = "an upload must give its size, or its token and offset";
    std::string_view rest = query;
    if (auto size = take_parameter(rest, "size")) {
        auto count = count_of(*size);
        if (!count || !rest.empty()) return malformed;
        return UploadOpening{*count};
    }
    auto token = take_parameter(rest, "token");
    // Each step stays empty once an earlier one failed, so a set `offset` below also proves that
    // `token` is set. The order is fixed: token, then at.
    auto at = token ? take_parameter(rest, "at") : std::nullopt;
    auto offset = at ? count_of(*at) : std::nullopt;
    if (!offset || token->empty() || !rest.empty()) return malformed;
    return UploadPiece{std::string(*token), *offset};
}

std::optional<std::string> StagedBytes::open(std::string window_label, std::size_t size,
                                             Clock::time_point now) {
    Upload upload{std::move(window_label), size, {}, now};
    try {
        // Reserving before the lock keeps a large allocation from holding up other callers, and
        // turns a size that cannot be allocated into an empty result.
        upload.bytes.reserve(size);
    } catch (const std::exception&) {  // std::bad_alloc, or std::length_error beyond what a vector holds
        return std::nullopt;
    }
    std::lock_guard lock(mutex_);
    drop_expired_locked(now);
    std::string token = random_token();
    uploads_.emplace(token, std::move(upload));
    return token;
}

// The returned pointer is good only while the lock is held. A wrong window label looks the same as
// an unknown token.
StagedBytes::Upload* StagedBytes::find_locked(std::string_view token, std::string_view window_label,
                                              Clock::time_point now) {
    drop_expired_locked(now);
    auto it = uploads_.find(token);
    if (it == uploads_.end() || it->second.window_label != window_label) return nullptr;
    return &it->second;
}

std::optional<std::size_t> StagedBytes::missing(std::string_view token, std::string_view window_label,
                                                Clock::time_point now) {
    std::lock_guard lock(mutex_);
    const Upload* upload = find_locked(token, window_label, now);
    if (!upload) return std::nullopt;
    // Zero means complete; a 10-byte upload holding 4 bytes gives 6. Asking does not extend the
    // lifetime.
    return upload->size - upload->bytes.size();
}

std::optional<std::string> StagedBytes::append(std::string_view token, std::string_view window_label,
                                               std::size_t at, const std::uint8_t* bytes, std::size_t count,
                                               Clock::time_point now) {
    std::lock_guard lock(mutex_);
    Upload* upload = find_locked(token, window_label, now);
    if (!upload) return std::string("the upload is not waiting");
    // With 4 of 10 bytes stored, only offset 4 is accepted, so a repeated or skipped piece is
    // refused. This also keeps `size - at` below from wrapping; there, more than 6 bytes is too
    // many.
    if (at != upload->bytes.size()) return std::string("the upload's pieces are out of order");
    if (count > upload->size - at) return std::string("the upload is larger than its size");
    upload->bytes.insert(upload->bytes.end(), bytes, bytes + count);
    // Each accepted piece restarts the lifetime, so a slow upload survives while pieces keep
    // coming.
    upload->touched = now;
    return std::nullopt;
}

std::optional<std::vector<std::uint8_t>> StagedBytes::take(std::string_view token,
                                                           std::string_view window_label,
                                                           Clock::time_point now) {
    std::lock_guard lock(mutex_);
    if (!find_locked(token, window_label, now)) return std::nullopt;
    auto it = uploads_.find(token);
    std::optional<std::vector<std::uint8_t>> bytes;
    // An incomplete upload gives nothing but is still erased, so a token can be taken once at
    // most. A zero-size upload is complete from the start and gives an empty vector.
    if (it->second.bytes.size() == it->second.size) bytes = std::move(it->second.bytes);
    uploads_.erase(it);
    return bytes;
}

void StagedBytes::drop_expired(Clock::time_point now) {
    std::lock_guard lock(mutex_);
    drop_expired_locked(now);
}

void StagedBytes::drop_expired_locked(Clock::time_point now) {
    std::erase_if(uploads_,
                  [now](const auto& entry) { return now - entry.second.touched >= staged_bytes_lifetime; });
}

std::size_t StagedBytes::waiting() const {
    std::lock_guard lock(mutex_);
    return uploads_.size();
}

StagedBytes& staged_bytes() {
    static StagedBytes uploads;
    return uploads;
}

}  // namespace framework
