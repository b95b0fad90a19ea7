#include "framework/url/idna.h"

#include <algorithm>
#include <cstdint>

#include "framework/url/failures.h"
#include "framework/url/idna_table.h"
#include "framework/url/punycode.h"
#include "framework/url/utf8.h"

namespace framework::url {
namespace {

// Appends what `c` maps to; fails for a disallowed or unsupported character.
Failure map_idna_code_point(char32_t c, std::u32string& out) {
    if (c < 0x80) {
        out += (c >= 'A' && c <= 'Z') ? c + 0x20 : c;
        return std::nullopt;
    }
    const IdnaRange* range = find_idna_range(c);
    if (range == nullptr) return unsupported_idn;
    switch (range->kind) {
        case IdnaKind::valid:
            out += c;
            return std::nullopt;
        case IdnaKind::ignored:
            return std::nullopt;
        case IdnaKind::disallowed:
            return invalid_idn;
        case IdnaKind::offset:
            out += static_cast<char32_t>(static_cast<std::int64_t>(c) + range->delta);
            return std::nullopt;
        case IdnaKind::pairs:
            out += ((c - range->first) % 2 == 0) ? c + 1 : c;
            return std::nullopt;
        case IdnaKind::text:
            out += range->text;
            return std::nullopt;
    }
    return unsupported_idn;
}

// A character a decoded punycode label may hold: one that maps to itself.
Failure check_valid_code_point(char32_t c) {
    if (c < 0x80) return (c >= 'A' && c <= 'Z') ? Failure(invalid_idn) : std::nullopt;
    const IdnaRange* range = find_idna_range(c);
    if (range == nullptr) return unsupported_idn;
    const bool maps_to_itself =
        range->kind == IdnaKind::valid || (range->kind == IdnaKind::pairs && (c - range->first) % 2 == 1);
    return maps_to_itself ? std::nullopt : Failure(invalid_idn);
}

bool is_ascii(std::u32string_view text) {
    return std::all_of(text.begin(), text.end(), [](char32_t c) { return c < 0x80; });
}

// A label already in punycode form must decode to characters that stand for
// themselves, or it could not have come out of the mapping step.
Failure check_punycode_label(std::u32string_view label) {
    if (!is_ascii(label)) return invalid_idn;
    std::u32string decoded;
    if (!punycode::decode(encode_utf8(label.substr(4)), decoded) || decoded.empty()) {
        return invalid_idn;
    }
    Failure unsupported;
    for (char32_t c : decoded) {
        if (c == '.') return invalid_idn;
        Failure fault = check_valid_code_point(c);
        if (fault == invalid_idn) return fault;
        if (fault) unsupported = fault;
    }
    return unsupported;
}

}  // namespace

std::variant<std::string, std::string_view> domain_to_ascii(std::u32string_view domain) {
    std::u32string mapped;
    Failure unsupported;
    for (char32_t c : domain) {
        Failure fault = map_idna_code_point(c, mapped);
        if (fault == invalid_idn) return *fault;
        if (fault) unsupported = fault;
    }
    // Reported only once the whole host is mapped: a disallowed character
    // anywhere makes the host invalid, which is the more useful answer.
    if (unsupported) return *unsupported;

    std::string out;
    std::size_t start = 0;
    Failure label_fault;
    while (start <= mapped.size()) {
        std::size_t dot = mapped.find(U'.', start);
        if (dot == std::u32string::npos) dot = mapped.size();
        const std::u32string_view label(mapped.data() + start, dot - start);
        if (label.substr(0, 4) == U"xn--") {
            Failure fault = check_punycode_label(label);
            if (fault == invalid_idn) return *fault;
            if (fault) label_fault = fault;
            out += encode_utf8(label);
        } else if (is_ascii(label)) {
            out += encode_utf8(label);
        } else {
            out += "xn--";
            if (!punycode::encode(label, out)) return invalid_idn;
        }
        if (dot == mapped.size()) break;
        out += '.';
        start = dot + 1;
    }
    if (label_fault) return *label_fault;
    if (out.empty()) return invalid_idn;
    return out;
}

}  // namespace framework::url
