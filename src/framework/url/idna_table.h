#pragma once
// The mapping table of international domain names.
//
// The mapping step of IDNA processing (UTS #46, non-transitional), for the
// scripts listed below. They were chosen because their characters need no
// Unicode normalisation and no bidirectional or joiner checks: none of them is
// a combining mark, a conjoining jamo or a right-to-left letter, and what a
// character maps to is built from the same safe characters. Any other non-ASCII
// character in a host is refused (unsupported_idn) instead of being mapped
// wrongly. The entries were taken from Node's own answer for every code point
// (it applies the full IDNA mapping table), kept only where the character and
// what it maps to have the properties above, and are checked against Node
// again by the differential test.
#include <cstdint>
#include <string_view>

namespace framework::url {

enum class IdnaKind : std::uint8_t {
    valid,       // stands for itself
    ignored,     // dropped from the host
    disallowed,  // makes the host invalid
    offset,      // maps to the code point `delta` away
    pairs,       // upper/lower pairs: the first of each pair maps to the second
    text,        // maps to `text`
};

struct IdnaRange {
    char32_t first;
    char32_t last;
    IdnaKind kind;
    std::int32_t delta = 0;
    std::u32string_view text = {};
};

// The range holding `c`, or nullptr when the table does not cover it.
const IdnaRange* find_idna_range(char32_t c);

}  // namespace framework::url
