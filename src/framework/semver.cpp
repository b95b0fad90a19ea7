/*
 * Splits a version from its right end: the build part is cut off first, then the pre-release part,
 * and what remains must be exactly three numbers.
 */
#include "framework/semver.h"

#include <charconv>

namespace framework {
namespace {

// Signs, spaces and trailing characters fail, as does a value beyond 64 bits; "0" passes but "01"
// does not.
std::optional<uint64_t> number(std::string_view s) {
    if (s.empty() || (s.size() > 1 && s[0] == '0')) return std::nullopt;
    uint64_t v = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc{} || end != s.data() + s.size()) return std::nullopt;
    return v;
}

// Dot-separated identifiers of [0-9A-Za-z-], none empty; numeric pre-release identifiers may
// not have leading zeros.
bool identifiers(std::string_view s, bool numeric_rule) {
    if (s.empty()) return false;
    size_t start = 0;
    for (;;) {
        auto dot = s.find('.', start);
        auto id = s.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
        if (id.empty()) return false;
        bool digits = true;
        for (char c : id) {
            bool alnum = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
            if (!alnum && c != '-') return false;
            if (c < '0' || c > '9') digits = false;
        }
        // Build parts skip this check, so "007" is accepted there; in a pre-release "0" and "0a"
        // pass but "01" fails.
        if (numeric_rule && digits && id.size() > 1 && id[0] == '0') return false;
        if (dot == std::string_view::npos) return true;
        // After a trailing dot start equals the length, so the next round finds an empty
        // identifier and rejects it.
        start = dot + 1;
    }
}

}  // namespace

std::optional<SemVer> parse_semver(std::string_view text) {
    SemVer v;
    // The plus is handled first because a build part may hold dashes: in "1.0.0+a-b" the dash must
    // not start a pre-release.
    auto plus = text.find('+');
    if (plus != std::string_view::npos) {
        v.build = std::string(text.substr(plus + 1));
        if (!identifiers(v.build, false)) return std::nullopt;
        text = text.substr(0, plus);
    }
    auto dash = text.find('-');
    if (dash != std::string_view::npos) {
        v.pre = std::string(text.substr(dash + 1));
        if (!identifiers(v.pre, true)) return std::nullopt;
        text = text.substr(0, dash);
    }
    auto d1 = text.find('.');
    auto d2 = d1 == std::string_view::npos ? d1 : text.find('.', d1 + 1);
    if (d2 == std::string_view::npos || text.find('.', d2 + 1) != std::string_view::npos) return std::nullopt;
    auto ma = number(text.substr(0, d1)), mi = number(text.substr(d1 + 1, d2 - d1 - 1)),
         pa = number(text.substr(d2 + 1));
    if (!ma || !mi || !pa) return std::nullopt;
    v.major = *ma;
    v.minor = *mi;
    v.patch = *pa;
    return v;
}

}  // namespace framework
