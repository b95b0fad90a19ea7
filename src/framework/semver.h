#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace framework {

/// A semantic version: MAJOR.MINOR.PATCH, then optionally "-" and a pre-release part, then
/// optionally "+" and a build part.
struct SemVer {
    uint64_t major = 0, minor = 0, patch = 0;
    std::string pre;
    std::string build;
    bool operator==(const SemVer&) const = default;
};

/// Nothing when the text is not a semantic version (leading zeros, empty parts, bad characters).
std::optional<SemVer> parse_semver(std::string_view text);

}  // namespace framework
