#pragma once
// Byte arrays a page uploads ahead of the call that carries them. A script message is
// converted value by value on the main thread, which for a file of many megabytes takes
// seconds; an upload to the application's own scheme arrives as blocks of bytes. Each upload
// waits here under a one-time token until the call that names it takes it out.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace framework {

/// Where the bridge script uploads a byte array, in POST requests to app://localhost<path>
/// with the invoke key in the `page_upload_key_header` header: first `?size=<bytes>` with no
/// body, answered with the upload's token; then the bytes in order, at most
/// `page_upload_chunk` per request, each as the body of `?token=<token>&at=<offset>`. Every
/// answer is plain text: status 200 (the token, or nothing), or 400 and the refusal's text.
/// In pieces, since WebKit copies a request's body twice on the shell's main thread: a
/// piece at a time that is a few milliseconds and a few megabytes, not one block the size of
/// the file.
inline constexpr std::string_view page_upload_path = "/__shell/bytes";
inline constexpr std::string_view page_upload_key_header = "X-Invoke-Key";
inline constexpr std::size_t page_upload_chunk = 4 * 1024 * 1024;

/// How long an upload waits for its next piece or its call. The bridge script sends both as
/// soon as the last request was answered, so only an upload whose page went away waits this long.
inline constexpr std::chrono::seconds staged_bytes_lifetime{60};

/// Whether a request to the application's scheme is an upload (the path alone decides).
bool is_page_upload(std::string_view path);

/// A request that opens an upload of `size` bytes.
struct UploadOpening {
    std::size_t size;
    bool operator==(const UploadOpening&) const = default;
};
/// A request whose body holds the upload's bytes from offset `at` on.
struct UploadPiece {
    std::string token;
    std::size_t at;
    bool operator==(const UploadPiece&) const = default;
};
/// What an upload request asks for, or the text to refuse it with: only POST, with this
/// process's invoke key, and a query of exactly one of the two forms (numbers in decimal digits).
std::variant<UploadOpening, UploadPiece, std::string> check_page_upload(std::string_view method,
                                                                        std::string_view query,
                                                                        const char* key_header);

/// Uploads waiting for their pieces and their call. Thread-safe.
class StagedBytes {
public:
    using Clock = std::chrono::steady_clock;

    /// Opens an upload of `size` bytes for the window labelled `window_label` (its memory
    /// reserved whole, so the bytes are never moved as they arrive); answers the token (32 hex
    /// digits from the system's random source) the pieces and the call name it by, or nothing
    /// when that much memory cannot be had. Drops expired uploads first.
    std::optional<std::string> open(std::string window_label, std::size_t size,
                                    Clock::time_point now = Clock::now());

    /// How many bytes the upload under `token` still lacks; nothing when no upload of
    /// `window_label` waits under it.
    std::optional<std::size_t> missing(std::string_view token, std::string_view window_label,
                                       Clock::time_point now = Clock::now());

    /// Appends the next piece, which must start where the bytes so far end and must not go
    /// beyond the size; answers the refusal's text, or nothing when it was appended.
    std::optional<std::string> append(std::string_view token, std::string_view window_label, std::size_t at,
                                      const std::uint8_t* bytes, std::size_t count,
                                      Clock::time_point now = Clock::now());

    /// The bytes under `token`, taken out: nothing when no complete upload of `window_label`
    /// waits under it (never opened, taken already, expired, from another window). An upload
    /// still lacking bytes is dropped.
    std::optional<std::vector<std::uint8_t>> take(std::string_view token, std::string_view window_label,
                                                  Clock::time_point now = Clock::now());

    /// Drops uploads untouched for `staged_bytes_lifetime`.
    void drop_expired(Clock::time_point now = Clock::now());

    /// How many uploads wait.
    std::size_t waiting() const;

private:
    struct Upload {
        std::string window_label;
        std::size_t size;
        std::vector<std::uint8_t> bytes;
        Clock::time_point touched;
    };
    Upload* find_locked(std::string_view token, std::string_view window_label, Clock::time_point now);
    void drop_expired_locked(Clock::time_point now);

    mutable std::mutex mutex_;
    std::map<std::string, Upload, std::less<>> uploads_;
};

/// The process's uploads, shared by every window (tokens are unique, each bound to its window).
StagedBytes& staged_bytes();

}  // namespace framework
