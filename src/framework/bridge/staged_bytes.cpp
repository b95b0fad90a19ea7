#include "framework/bridge/staged_bytes.h"

#include <limits>

#include "framework/bridge/page_bridge.h"
#include "framework/bridge/secret_token.h"

namespace framework {

bool is_page_upload(std::string_view path) { return path == page_upload_path; }

std::variant<std::size_t, std::string> check_page_upload(std::string_view method, std::string_view query,
                                                         const char* key_header) {
    if (method != "POST") return std::string("an upload must be a POST request");
    if (!key_header || !same_token(key_header, invoke_key())) return std::string("invalid invoke key");
    constexpr std::string_view prefix = "size=";
    if (!query.starts_with(prefix) || query.size() == prefix.size())
        return std::string("an upload must give its size");
    std::size_t size = 0;
    for (char c : query.substr(prefix.size())) {
        if (c < '0' || c > '9') return std::string("an upload must give its size");
        const auto digit = static_cast<std::size_t>(c - '0');
        if (size > (std::numeric_limits<std::size_t>::max() - digit) / 10)
            return std::string("the upload is too large");
        size = size * 10 + digit;
    }
    return size;
}

std::string StagedBytes::stage(std::string window_label, std::vector<std::uint8_t> bytes, Clock::time_point now) {
    std::lock_guard lock(mutex_);
    drop_expired_locked(now);
    std::string token = random_token();
    uploads_[token] = {std::move(window_label), std::move(bytes), now};
    return token;
}

std::optional<std::vector<std::uint8_t>> StagedBytes::take(std::string_view token, std::string_view window_label,
                                                           Clock::time_point now) {
    std::lock_guard lock(mutex_);
    drop_expired_locked(now);
    auto it = uploads_.find(token);
    if (it == uploads_.end() || it->second.window_label != window_label) return std::nullopt;
    auto bytes = std::move(it->second.bytes);
    uploads_.erase(it);
    return bytes;
}

void StagedBytes::drop_expired(Clock::time_point now) {
    std::lock_guard lock(mutex_);
    drop_expired_locked(now);
}

void StagedBytes::drop_expired_locked(Clock::time_point now) {
    std::erase_if(uploads_, [now](const auto& entry) { return now - entry.second.staged >= staged_bytes_lifetime; });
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
