#pragma once
// The embedded asset set: the client's files, brotli-compressed, in a table the build generates
// with a perfect hash, plus the script digests the content policy admits.
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace framework {

struct EmbeddedAsset {
    std::string_view key;
    std::span<const unsigned char> compressed;
};

/// The hash the build tool uses to place keys; lookups must use the very same function.
constexpr uint32_t asset_hash(std::string_view key, uint32_t seed) {
    uint32_t h = 2166136261u ^ seed;
    for (unsigned char c : key) {
        h ^= c;
        h *= 16777619u;
    }
    h ^= h >> 15;
    h *= 0x2c1b3c6du;
    h ^= h >> 12;
    return h;
}

struct EmbeddedAssetSet {
    std::span<const EmbeddedAsset> entries;
    /// Slot table, a power of two long; each slot holds an index into `entries` or -1.
    std::span<const short> slots;
    uint32_t seed = 0;
    /// "'sha256-…'" texts of every script asset, ascending.
    std::vector<std::string> script_digests;
    /// Inline-script digests per HTML page; "/index.html" has none.
    std::map<std::string, std::vector<std::string>> page_digests;

    /// Constant-time lookup by exact key: one hash, one comparison.
    std::optional<std::span<const unsigned char>> find(std::string_view key) const {
        if (slots.empty()) return std::nullopt;
        auto slot = slots[asset_hash(key, seed) & (slots.size() - 1)];
        if (slot < 0 || entries[static_cast<size_t>(slot)].key != key) return std::nullopt;
        return entries[static_cast<size_t>(slot)].compressed;
    }
    size_t size() const { return entries.size(); }
};

/// Defined by the generated file; the program links the real client, tests may link a fixture.
EmbeddedAssetSet embedded_asset_set();

}  // namespace framework
