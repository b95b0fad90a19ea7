#pragma once
// Byte arrays a page uploads ahead of the call that carries them. A script message is
// converted value by value on the main thread, which for a file of many megabytes takes
// seconds; an upload to the application's own scheme arrives as one block of bytes. Each upload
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

/// Where the bridge script uploads a byte array: POST app://localhost<path>?size=<bytes>, with
/// the invoke key in the `page_upload_key_header` header. The answer is the token as plain
/// text (status 200), or the refusal's text (status 400).
inline constexpr std::string_view page_upload_path = "/__shell/bytes";
inline constexpr std::string_view page_upload_key_header = "X-Invoke-Key";

/// How long an upload waits for its call. The bridge script posts the call as soon as the
/// upload is answered, so only an upload whose page went away in between waits this long.
inline constexpr std::chrono::seconds staged_bytes_lifetime{60};

/// Whether a request to the application's scheme is an upload (the path alone decides).
bool is_page_upload(std::string_view path);

/// The size an upload announces, or the text to refuse it with: only POST, with this process's
/// invoke key and a `size` of decimal digits in the query.
std::variant<std::size_t, std::string> check_page_upload(std::string_view method, std::string_view query,
                                                         const char* key_header);

/// Uploads waiting for their call. Thread-safe.
class StagedBytes {
public:
    using Clock = std::chrono::steady_clock;

    /// Keeps `bytes` for the window labelled `window_label`; answers the token (32 hex digits,
    /// from the system's random source) a call names them by. Drops expired uploads first.
    std::string stage(std::string window_label, std::vector<std::uint8_t> bytes,
                      Clock::time_point now = Clock::now());

    /// The bytes under `token`, taken out: nothing when no upload of `window_label` waits under
    /// it (never staged, taken already, expired, or uploaded by another window).
    std::optional<std::vector<std::uint8_t>> take(std::string_view token, std::string_view window_label,
                                                  Clock::time_point now = Clock::now());

    /// Drops uploads older than `staged_bytes_lifetime`.
    void drop_expired(Clock::time_point now = Clock::now());

    /// How many uploads wait.
    std::size_t waiting() const;

private:
    struct Upload {
        std::string window_label;
        std::vector<std::uint8_t> bytes;
        Clock::time_point staged;
    };
    void drop_expired_locked(Clock::time_point now);

    mutable std::mutex mutex_;
    std::map<std::string, Upload, std::less<>> uploads_;
};

/// The process's uploads, shared by every window (tokens are unique, each bound to its window).
StagedBytes& staged_bytes();

}  // namespace framework
