#pragma once
#include <optional>
#include <span>
#include <string>

namespace framework {
/// Decompresses a brotli stream; nothing when the stream is damaged.
std::optional<std::string> brotli_decompress(std::span<const unsigned char> compressed);
}  // namespace framework
