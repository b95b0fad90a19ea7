/*
 * Parses text into a Url and writes it back as text. Input is cleaned and made valid UTF-8, then a
 * state machine walks its bytes, fills the Url's parts and collects unfinished text in one shared
 * buffer. Bracketed hosts go to the IPv6 parser; others are mapped to ASCII and tried as IPv4 for
 * special schemes, or merely escaped for the rest. Failures travel as fixed texts and become a
 * ParseError when the run ends. The getters join stored parts without encoding, so the parser must
 * store them already encoded.
 */
#include "framework/url.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <iterator>
#include <limits>
#include <utility>

namespace framework::url {

namespace {

// ---------------------------------------------------------------------------
// Error texts: stable, so that callers and tests can rely on them.

constexpr std::string_view kRelativeWithoutBase = "relative URL without a base";
constexpr std::string_view kRelativeWithOpaqueBase = "relative URL with a cannot-be-a-base base";
constexpr std::string_view kEmptyHost = "empty host";
constexpr std::string_view kInvalidPort = "invalid port number";
constexpr std::string_view kInvalidIpv4 = "invalid IPv4 address";
constexpr std::string_view kInvalidIpv6 = "invalid IPv6 address";
constexpr std::string_view kInvalidDomainCharacter = "invalid domain character";
constexpr std::string_view kInvalidIdn = "invalid international domain name";
constexpr std::string_view kUnsupportedIdn = "unsupported international domain name";
constexpr std::string_view kInvalidBase = "invalid base URL";

// A step of the parser either succeeds or carries one of the texts above.
using Failure = std::optional<std::string_view>;

// ---------------------------------------------------------------------------
// Code points and UTF-8

constexpr char32_t kReplacement = 0xFFFD;

bool is_ascii_digit(char32_t c) { return c >= '0' && c <= '9'; }
bool is_ascii_hex_digit(char32_t c) {
    return is_ascii_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
bool is_ascii_alpha(char32_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_ascii_alphanumeric(char32_t c) { return is_ascii_alpha(c) || is_ascii_digit(c); }
char to_ascii_lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 0x20) : c; }

// The -1 lets callers test and convert with one function; parse_ipv4_number also uses it for radix
// 8 and 10 by comparing the result with the radix. A negative char converts to a huge char32_t and
// so gives -1 too.
int hex_value(char32_t c) {
    if (is_ascii_digit(c)) return static_cast<int>(c - '0');
    if (c >= 'a' && c <= 'f') return static_cast<int>(c - 'a' + 10);
    if (c >= 'A' && c <= 'F') return static_cast<int>(c - 'A' + 10);
    return -1;
}

// The size of `c` decides the length. U+00E9 is below 0x800, so it becomes 0xC0 | 3 = 0xC3 and
// 0x80 | 0x29 = 0xA9. Surrogates are not checked for: the caller passes scalar values, such as
// decode_utf8 yields.
void append_utf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// Decodes UTF-8 the way a browser decodes bytes into text: every maximal
// invalid subsequence becomes one U+FFFD.
std::u32string decode_utf8(std::string_view bytes) {
    std::u32string out;
    out.reserve(bytes.size());
    std::size_t i = 0;
    while (i < bytes.size()) {
        const auto b0 = static_cast<unsigned char>(bytes[i]);
        if (b0 < 0x80) {
            out += b0;
            ++i;
            continue;
        }
        int needed = 0;
        char32_t c = 0;
        // Bounds for the next continuation byte. Some lead bytes narrow them for the first one
        // only; the loop then restores 0x80 to 0xBF.
        unsigned char lower = 0x80, upper = 0xBF;
        if (b0 >= 0xC2 && b0 <= 0xDF) {
            needed = 1;
            c = b0 & 0x1F;
        } else if (b0 >= 0xE0 && b0 <= 0xEF) {
            needed = 2;
            c = b0 & 0x0F;
            // After E0 a byte below A0 would make an overlong form, and after ED one above 9F
            // would make a surrogate.
            if (b0 == 0xE0) lower = 0xA0;
            if (b0 == 0xED) upper = 0x9F;
        } else if (b0 >= 0xF0 && b0 <= 0xF4) {
            needed = 3;
            c = b0 & 0x07;
            // After F0 a byte below 90 would be overlong, and after F4 one above 8F would go past
            // U+10FFFF.
            if (b0 == 0xF0) lower = 0x90;
            if (b0 == 0xF4) upper = 0x8F;
        } else {
            // The bytes 0x80 to 0xC1 and 0xF5 to 0xFF cannot start a sequence, so each becomes a
            // replacement character of its own.
            out += kReplacement;
            ++i;
            continue;
        }
        std::size_t j = i + 1;
        bool complete = true;
        for (int k = 0; k < needed; ++k, ++j) {
            if (j >= bytes.size()) {
                complete = false;
                break;
            }
            const auto b = static_cast<unsigned char>(bytes[j]);
            if (b < lower || b > upper) {
                complete = false;
                break;
            }
            lower = 0x80;
            upper = 0xBF;
            c = (c << 6) | (b & 0x3F);
        }
        out += complete ? c : kReplacement;
        // `j` rests on the byte that broke the sequence, which is then decoded afresh: E2 82 41
        // gives one U+FFFD followed by "A".
        i = j;
    }
    return out;
}

std::string encode_utf8(std::u32string_view text) {
    std::string out;
    for (char32_t c : text) append_utf8(out, c);
    return out;
}

// ---------------------------------------------------------------------------
// Percent-encoding

enum class EncodeSet { C0Control, Fragment, Query, SpecialQuery, Path, Userinfo };

// The sets build on one another: SpecialQuery and Path extend Query, and Userinfo extends Path,
// while Fragment stands alone. Bytes outside 0x20 to 0x7E are encoded under all of them, which
// leaves C0Control nothing to add.
bool in_encode_set(unsigned char c, EncodeSet set) {
    if (c < 0x20 || c > 0x7E) return true;
    switch (set) {
        case EncodeSet::C0Control:
            return false;
        case EncodeSet::Fragment:
            return c == ' ' || c == '"' || c == '<' || c == '>' || c == '`';
        case EncodeSet::Query:
            return c == ' ' || c == '"' || c == '#' || c == '<' || c == '>';
        case EncodeSet::SpecialQuery:
            return in_encode_set(c, EncodeSet::Query) || c == '\'';
        case EncodeSet::Path:
            return in_encode_set(c, EncodeSet::Query) || c == '?' || c == '`' || c == '{' || c == '}';
        case EncodeSet::Userinfo:
            // The range from '[' to '^' covers four characters: both square brackets, the
            // backslash and the caret.
            return in_encode_set(c, EncodeSet::Path) || c == '/' || c == ':' || c == ';' || c == '=' ||
                   c == '@' || (c >= '[' && c <= '^') || c == '|';
    }
    return true;
}

// Works byte by byte: the input is valid UTF-8, and every byte of a
// multi-byte sequence is above 0x7E, so this encodes whole code points.
void percent_encode(std::string& out, std::string_view bytes, EncodeSet set) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    for (char ch : bytes) {
        const auto c = static_cast<unsigned char>(ch);
        if (in_encode_set(c, set)) {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 0x0F];
        } else {
            out += ch;
        }
    }
}

// A '%' without two hex digits after it is copied as it stands, so "%41%4" gives "A%4". The result
// can be invalid UTF-8, which is why parse_host passes it through decode_utf8.
std::string percent_decode(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size() && hex_value(text[i + 1]) >= 0 &&
            hex_value(text[i + 2]) >= 0) {
            out += static_cast<char>(hex_value(text[i + 1]) * 16 + hex_value(text[i + 2]));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

// ---------------------------------------------------------------------------
// International domain names
//
// The mapping step of IDNA processing (UTS #46, non-transitional), for the
// scripts listed below. They were chosen because their characters need no
// Unicode normalisation and no bidirectional or joiner checks: none of them is
// a combining mark, a conjoining jamo or a right-to-left letter, and what a
// character maps to is built from the same safe characters. Any other non-ASCII
// character in a host is refused (kUnsupportedIdn) instead of being mapped
// wrongly. The entries were taken from Node's own answer for every code point
// (it applies the full IDNA mapping table), kept only where the character and
// what it maps to have the properties above, and are checked against Node
// again by the differential test.

enum class IdnaKind : std::uint8_t {
    Valid,       // stands for itself
    Ignored,     // dropped from the host
    Disallowed,  // makes the host invalid
    Offset,      // maps to the code point `delta` away
    Pairs,       // upper/lower pairs: the first of each pair maps to the second
    Text,        // maps to `text`
};

// One run of code points, both ends included. `delta` counts only for Offset and `text` only for
// Text. The table must stay sorted by `first` and free of overlaps, because find_idna_range does a
// binary search in it. A gap between entries means unsupported, not invalid, so leaving a
// character out and marking it Disallowed give different errors.
struct IdnaRange {
    char32_t first;
    char32_t last;
    IdnaKind kind;
    std::int32_t delta = 0;
    std::u32string_view text = {};
};

using enum IdnaKind;

// clang-format off
constexpr IdnaRange kIdnaTable[] = {
    // Latin-1 Supplement
    {0x0080, 0x00A0, Disallowed},
    {0x00A1, 0x00A7, Valid},
    {0x00A8, 0x00A8, Disallowed},
    {0x00A9, 0x00A9, Valid},
    {0x00AA, 0x00AA, Offset, -0x49},
    {0x00AB, 0x00AC, Valid},
    {0x00AD, 0x00AD, Ignored},
    {0x00AE, 0x00AE, Valid},
    {0x00AF, 0x00AF, Disallowed},
    {0x00B0, 0x00B1, Valid},
    {0x00B2, 0x00B3, Offset, -0x80},
    {0x00B4, 0x00B4, Disallowed},
    {0x00B5, 0x00B5, Offset, 0x307},
    {0x00B6, 0x00B7, Valid},
    {0x00B8, 0x00B8, Disallowed},
    {0x00B9, 0x00B9, Offset, -0x88},
    {0x00BA, 0x00BA, Offset, -0x4B},
    {0x00BB, 0x00BB, Valid},
    {0x00BF, 0x00BF, Valid},
    {0x00C0, 0x00D6, Offset, 0x20},
    {0x00D7, 0x00D7, Valid},
    {0x00D8, 0x00DE, Offset, 0x20},
    {0x00DF, 0x00FF, Valid},
    // Latin Extended-A
    {0x0100, 0x012F, Pairs},
    {0x0131, 0x0131, Valid},
    {0x0132, 0x0132, Text, 0, U"ij"},
    {0x0133, 0x0133, Text, 0, U"ij"},
    {0x0134, 0x0137, Pairs},
    {0x0138, 0x0138, Valid},
    {0x0139, 0x013E, Pairs},
    {0x013F, 0x013F, Text, 0, U"l\u00B7"},
    {0x0140, 0x0140, Text, 0, U"l\u00B7"},
    {0x0141, 0x0148, Pairs},
    {0x014A, 0x0177, Pairs},
    {0x0178, 0x0178, Offset, -0x79},
    {0x0179, 0x017E, Pairs},
    {0x017F, 0x017F, Offset, -0x10C},
    // Latin Extended-B
    {0x0180, 0x0180, Valid},
    {0x0181, 0x0181, Offset, 0xD2},
    {0x0182, 0x0185, Pairs},
    {0x0186, 0x0186, Offset, 0xCE},
    {0x0187, 0x0187, Offset, 0x1},
    {0x0188, 0x0188, Valid},
    {0x0189, 0x018A, Offset, 0xCD},
    {0x018B, 0x018B, Offset, 0x1},
    {0x018C, 0x018D, Valid},
    {0x018E, 0x018E, Offset, 0x4F},
    {0x018F, 0x018F, Offset, 0xCA},
    {0x0190, 0x0190, Offset, 0xCB},
    {0x0191, 0x0191, Offset, 0x1},
    {0x0192, 0x0192, Valid},
    {0x0193, 0x0193, Offset, 0xCD},
    {0x0194, 0x0194, Offset, 0xCF},
    {0x0195, 0x0195, Valid},
    {0x0196, 0x0196, Offset, 0xD3},
    {0x0197, 0x0197, Offset, 0xD1},
    {0x0198, 0x0198, Offset, 0x1},
    {0x0199, 0x019B, Valid},
    {0x019C, 0x019C, Offset, 0xD3},
    {0x019D, 0x019D, Offset, 0xD5},
    {0x019E, 0x019E, Valid},
    {0x019F, 0x019F, Offset, 0xD6},
    {0x01A0, 0x01A5, Pairs},
    {0x01A6, 0x01A6, Offset, 0xDA},
    {0x01A7, 0x01A7, Offset, 0x1},
    {0x01A8, 0x01A8, Valid},
    {0x01A9, 0x01A9, Offset, 0xDA},
    {0x01AA, 0x01AB, Valid},
    {0x01AC, 0x01AC, Offset, 0x1},
    {0x01AD, 0x01AD, Valid},
    {0x01AE, 0x01AE, Offset, 0xDA},
    {0x01AF, 0x01AF, Offset, 0x1},
    {0x01B0, 0x01B0, Valid},
    {0x01B1, 0x01B2, Offset, 0xD9},
    {0x01B3, 0x01B6, Pairs},
    {0x01B7, 0x01B7, Offset, 0xDB},
    {0x01B8, 0x01B8, Offset, 0x1},
    {0x01B9, 0x01BB, Valid},
    {0x01BC, 0x01BC, Offset, 0x1},
    {0x01BD, 0x01C3, Valid},
    {0x01C4, 0x01C4, Text, 0, U"d\u017E"},
    {0x01C5, 0x01C5, Text, 0, U"d\u017E"},
    {0x01C6, 0x01C6, Text, 0, U"d\u017E"},
    {0x01C7, 0x01C7, Text, 0, U"lj"},
    {0x01C8, 0x01C8, Text, 0, U"lj"},
    {0x01C9, 0x01C9, Text, 0, U"lj"},
    {0x01CA, 0x01CA, Text, 0, U"nj"},
    {0x01CB, 0x01CB, Text, 0, U"nj"},
    {0x01CC, 0x01CC, Text, 0, U"nj"},
    {0x01CD, 0x01DC, Pairs},
    {0x01DD, 0x01DD, Valid},
    {0x01DE, 0x01EF, Pairs},
    {0x01F0, 0x01F0, Valid},
    {0x01F1, 0x01F1, Text, 0, U"dz"},
    {0x01F2, 0x01F2, Text, 0, U"dz"},
    {0x01F3, 0x01F3, Text, 0, U"dz"},
    {0x01F4, 0x01F4, Offset, 0x1},
    {0x01F5, 0x01F5, Valid},
    {0x01F6, 0x01F6, Offset, -0x61},
    {0x01F7, 0x01F7, Offset, -0x38},
    {0x01F8, 0x021F, Pairs},
    {0x0220, 0x0220, Offset, -0x82},
    {0x0221, 0x0221, Valid},
    {0x0222, 0x0233, Pairs},
    {0x0234, 0x0239, Valid},
    {0x023B, 0x023B, Offset, 0x1},
    {0x023C, 0x023C, Valid},
    {0x023D, 0x023D, Offset, -0xA3},
    {0x023F, 0x0240, Valid},
    {0x0241, 0x0241, Offset, 0x1},
    {0x0242, 0x0242, Valid},
    {0x0243, 0x0243, Offset, -0xC3},
    {0x0244, 0x0244, Offset, 0x45},
    {0x0245, 0x0245, Offset, 0x47},
    {0x0246, 0x024F, Pairs},
    // IPA Extensions
    {0x0250, 0x02AF, Valid},
    // Invisible characters that a host name drops
    {0x034F, 0x034F, Ignored},
    // Greek
    {0x0370, 0x0373, Pairs},
    {0x0375, 0x0375, Valid},
    {0x0376, 0x0376, Offset, 0x1},
    {0x0377, 0x0377, Valid},
    {0x037A, 0x037A, Disallowed},
    {0x037B, 0x037D, Valid},
    {0x037E, 0x037E, Offset, -0x343},
    {0x037F, 0x037F, Offset, 0x74},
    {0x0384, 0x0385, Disallowed},
    {0x0386, 0x0386, Offset, 0x26},
    {0x0387, 0x0387, Offset, -0x2D0},
    {0x0388, 0x038A, Offset, 0x25},
    {0x038C, 0x038C, Offset, 0x40},
    {0x038E, 0x038F, Offset, 0x3F},
    {0x0390, 0x0390, Valid},
    {0x0391, 0x03A1, Offset, 0x20},
    {0x03A3, 0x03AB, Offset, 0x20},
    {0x03AC, 0x03CE, Valid},
    {0x03CF, 0x03CF, Offset, 0x8},
    {0x03D0, 0x03D0, Offset, -0x1E},
    {0x03D1, 0x03D1, Offset, -0x19},
    {0x03D2, 0x03D2, Offset, -0xD},
    {0x03D3, 0x03D3, Offset, -0x6},
    {0x03D4, 0x03D4, Offset, -0x9},
    {0x03D5, 0x03D5, Offset, -0xF},
    {0x03D6, 0x03D6, Offset, -0x16},
    {0x03D7, 0x03D7, Valid},
    {0x03D8, 0x03EF, Pairs},
    {0x03F0, 0x03F0, Offset, -0x36},
    {0x03F1, 0x03F1, Offset, -0x30},
    {0x03F2, 0x03F2, Offset, -0x2F},
    {0x03F3, 0x03F3, Valid},
    {0x03F4, 0x03F4, Offset, -0x3C},
    {0x03F5, 0x03F5, Offset, -0x40},
    {0x03F6, 0x03F6, Valid},
    {0x03F7, 0x03F7, Offset, 0x1},
    {0x03F8, 0x03F8, Valid},
    {0x03F9, 0x03F9, Offset, -0x36},
    {0x03FA, 0x03FA, Offset, 0x1},
    {0x03FB, 0x03FC, Valid},
    {0x03FD, 0x03FF, Offset, -0x82},
    // Cyrillic
    {0x0400, 0x040F, Offset, 0x50},
    {0x0410, 0x042F, Offset, 0x20},
    {0x0430, 0x045F, Valid},
    {0x0460, 0x0481, Pairs},
    {0x0482, 0x0482, Valid},
    {0x048A, 0x04BF, Pairs},
    {0x04C0, 0x04C0, Disallowed},
    {0x04C1, 0x04CE, Pairs},
    {0x04CF, 0x04CF, Valid},
    {0x04D0, 0x052F, Pairs},
    // Armenian
    {0x0531, 0x0556, Offset, 0x30},
    {0x0559, 0x0586, Valid},
    {0x0587, 0x0587, Text, 0, U"\u0565\u0582"},
    {0x0588, 0x058A, Valid},
    {0x058D, 0x058F, Valid},
    // Georgian
    {0x10A0, 0x10C5, Disallowed},
    {0x10D0, 0x10FB, Valid},
    {0x10FC, 0x10FC, Offset, -0x20},
    {0x10FD, 0x10FF, Valid},
    // Invisible characters that a host name drops
    {0x180B, 0x180D, Ignored},
    {0x180F, 0x180F, Ignored},
    // Georgian Extended
    {0x1C90, 0x1CBA, Offset, -0xBC0},
    {0x1CBD, 0x1CBF, Offset, -0xBC0},
    // Latin Extended Additional
    {0x1E00, 0x1E95, Pairs},
    {0x1E96, 0x1E99, Valid},
    {0x1E9B, 0x1E9B, Offset, -0x3A},
    {0x1E9C, 0x1E9D, Valid},
    {0x1E9E, 0x1E9E, Text, 0, U"ss"},
    {0x1E9F, 0x1E9F, Valid},
    {0x1EA0, 0x1EFF, Pairs},
    // Invisible characters that a host name drops
    {0x200B, 0x200B, Ignored},
    {0x2060, 0x2060, Ignored},
    {0x2064, 0x2064, Ignored},
    // CJK Symbols and Punctuation
    {0x3000, 0x3000, Disallowed},
    {0x3001, 0x3001, Valid},
    {0x3002, 0x3002, Offset, -0x2FD4},
    {0x3003, 0x3029, Valid},
    {0x3030, 0x3035, Valid},
    {0x3036, 0x3036, Offset, -0x24},
    {0x3037, 0x3037, Valid},
    {0x3038, 0x3038, Offset, 0x2309},
    {0x3039, 0x303A, Offset, 0x230B},
    {0x303B, 0x303F, Valid},
    // Hiragana and Katakana
    {0x3041, 0x3096, Valid},
    {0x309B, 0x309C, Disallowed},
    {0x309D, 0x309E, Valid},
    {0x309F, 0x309F, Text, 0, U"\u3088\u308A"},
    {0x30A0, 0x30FE, Valid},
    {0x30FF, 0x30FF, Text, 0, U"\u30B3\u30C8"},
    // CJK Extension A
    {0x3400, 0x4DBF, Valid},
    // CJK Unified Ideographs
    {0x4E00, 0x9FFF, Valid},
    // Hangul Syllables
    {0xAC00, 0xD7A3, Valid},
    // Latin ligatures
    {0xFB00, 0xFB00, Text, 0, U"ff"},
    {0xFB01, 0xFB01, Text, 0, U"fi"},
    {0xFB02, 0xFB02, Text, 0, U"fl"},
    {0xFB03, 0xFB03, Text, 0, U"ffi"},
    {0xFB04, 0xFB04, Text, 0, U"ffl"},
    {0xFB05, 0xFB05, Text, 0, U"st"},
    {0xFB06, 0xFB06, Text, 0, U"st"},
    // Invisible characters that a host name drops
    {0xFE00, 0xFE0F, Ignored},
    {0xFEFF, 0xFEFF, Ignored},
    // Fullwidth ASCII and CJK punctuation
    {0xFF01, 0xFF20, Offset, -0xFEE0},
    {0xFF21, 0xFF3A, Offset, -0xFEC0},
    {0xFF3B, 0xFF3E, Disallowed},
    {0xFF3F, 0xFF5E, Offset, -0xFEE0},
    {0xFF61, 0xFF61, Offset, -0xFF33},
    {0xFF62, 0xFF63, Offset, -0xCF56},
    {0xFF64, 0xFF64, Offset, -0xCF63},
    // Invisible characters that a host name drops
    {0x1BCA0, 0x1BCA3, Ignored},
    // Pictographs and emoji
    {0x1F300, 0x1F6D7, Valid},
    {0x1F6DD, 0x1F6EC, Valid},
    {0x1F6F0, 0x1F6FC, Valid},
    {0x1F700, 0x1F773, Valid},
    {0x1F780, 0x1F7D8, Valid},
    {0x1F7E0, 0x1F7EB, Valid},
    {0x1F7F0, 0x1F7F0, Valid},
    {0x1F800, 0x1F80B, Valid},
    {0x1F810, 0x1F847, Valid},
    {0x1F850, 0x1F859, Valid},
    {0x1F860, 0x1F887, Valid},
    {0x1F890, 0x1F8AD, Valid},
    {0x1F8B0, 0x1F8B1, Valid},
    {0x1F900, 0x1FA53, Valid},
    {0x1FA60, 0x1FA6D, Valid},
    {0x1FA70, 0x1FA74, Valid},
    {0x1FA78, 0x1FA7C, Valid},
    {0x1FA80, 0x1FA86, Valid},
    {0x1FA90, 0x1FAAC, Valid},
    {0x1FAB0, 0x1FABA, Valid},
    {0x1FAC0, 0x1FAC5, Valid},
    {0x1FAD0, 0x1FAD9, Valid},
    {0x1FAE0, 0x1FAE7, Valid},
    {0x1FAF0, 0x1FAF6, Valid},
    // CJK Extensions B to F
    {0x20000, 0x2A6DF, Valid},
    {0x2A700, 0x2B738, Valid},
    {0x2B740, 0x2B81D, Valid},
    {0x2B820, 0x2CEA1, Valid},
    {0x2CEB0, 0x2EBE0, Valid},
    // CJK Extensions G and H
    {0x30000, 0x3134A, Valid},
    // Invisible characters that a host name drops
    {0xE0100, 0xE01EF, Ignored},
};
// clang-format on

const IdnaRange* find_idna_range(char32_t c) {
    const auto* end = std::end(kIdnaTable);
    // This finds the first range that starts after `c`, so the one before it is the only
    // candidate. For U+0130 the candidate is 0x0100 to 0x012F, which ends too early, and the
    // answer is null.
    const auto* it = std::upper_bound(std::begin(kIdnaTable), end, c,
                                      [](char32_t v, const IdnaRange& r) { return v < r.first; });
    // Stepping back from the first entry would leave the table. The callers handle ASCII
    // themselves and ask only from 0x80 up, where the table begins.
    if (it == std::begin(kIdnaTable)) return nullptr;
    --it;
    return c <= it->last ? it : nullptr;
}

// Appends what `c` maps to; fails for a disallowed or unsupported character.
Failure map_idna_code_point(char32_t c, std::u32string& out) {
    // ASCII is lower-cased and otherwise passed on, even characters a host may not hold;
    // parse_host looks for those in the finished name.
    if (c < 0x80) {
        out += (c >= 'A' && c <= 'Z') ? c + 0x20 : c;
        return std::nullopt;
    }
    const IdnaRange* range = find_idna_range(c);
    if (range == nullptr) return kUnsupportedIdn;
    switch (range->kind) {
        case Valid:
            out += c;
            return std::nullopt;
        // Nothing is appended, so a host made up solely of ignored characters ends up empty, and
        // domain_to_ascii refuses it.
        case Ignored:
            return std::nullopt;
        case Disallowed:
            return kInvalidIdn;
        case Offset:
            // Added as signed 64-bit numbers because `delta` may be negative: U+0178 with -0x79
            // becomes U+00FF.
            out += static_cast<char32_t>(static_cast<std::int64_t>(c) + range->delta);
            return std::nullopt;
        case Pairs:
            // Parity is counted from the start of the range, not from zero, since some ranges
            // start at an odd number. In 0x0139 to 0x013E, U+0139 is at distance 0 and becomes
            // U+013A, which is at distance 1 and stays.
            out += ((c - range->first) % 2 == 0) ? c + 1 : c;
            return std::nullopt;
        case Text:
            out += range->text;
            return std::nullopt;
    }
    return kUnsupportedIdn;
}

// A character a decoded punycode label may hold: one that maps to itself.
Failure check_valid_code_point(char32_t c) {
    // The mapping would have lowered an upper-case letter, so one found here shows that the label
    // did not come from it.
    if (c < 0x80) return (c >= 'A' && c <= 'Z') ? Failure(kInvalidIdn) : std::nullopt;
    const IdnaRange* range = find_idna_range(c);
    if (range == nullptr) return kUnsupportedIdn;
    // The second of each pair maps to itself and passes. The first of a pair, and the Offset,
    // Ignored, Text and Disallowed kinds, do not survive the mapping unchanged.
    const bool valid = range->kind == Valid || (range->kind == Pairs && (c - range->first) % 2 == 1);
    return valid ? std::nullopt : Failure(kInvalidIdn);
}

// Punycode, RFC 3492, with the overflow limits of 32-bit signed arithmetic.
namespace punycode {

// Parameters set by RFC 3492. Encoder and decoder share them through adapt and threshold, and
// other software expects the same values, so changing one would make names that nobody else reads.
constexpr std::int32_t kBase = 36, kTMin = 1, kTMax = 26, kSkew = 38, kDamp = 700;
constexpr std::int32_t kInitialBias = 72;
constexpr char32_t kInitialN = 0x80;
constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();

// Derives the next bias from the delta just coded. The first delta is divided by 700 instead of 2,
// as it includes the jump up from 0x80. While delta exceeds 35 * 26 / 2 = 455, it is divided by 35
// and k grows by 36. With delta 745, 6 points and first_time set, 745 / 700 = 1 and 1 + 1 / 6 = 1,
// so the result is 36 * 1 / 39 = 0.
std::int32_t adapt(std::int32_t delta, std::int32_t points, bool first_time) {
    delta = first_time ? delta / kDamp : delta / 2;
    delta += delta / points;
    std::int32_t k = 0;
    while (delta > ((kBase - kTMin) * kTMax) / 2) {
        delta /= kBase - kTMin;
        k += kBase;
    }
    return k + (kBase - kTMin + 1) * delta / (delta + kSkew);
}

// Clamps k - bias to the range 1 to 26. A digit below the threshold ends a number, so both
// directions must compute it alike. With the initial bias of 72, k = 36 and k = 72 give 1, and k =
// 108 gives 26.
std::int32_t threshold(std::int32_t k, std::int32_t bias) {
    if (k <= bias) return kTMin;
    if (k >= bias + kTMax) return kTMax;
    return k - bias;
}

// Digits 0 to 25 are written as a to z, and 26 to 35 as 0 to 9. `d` must lie within 0 to 35.
char digit_to_char(std::int32_t d) { return static_cast<char>(d < 26 ? 'a' + d : '0' + d - 26); }

// Either case of a letter has the same value; -1 marks a character that is no digit.
std::int32_t char_to_digit(char c) {
    if (c >= 'a' && c <= 'z') return c - 'a';
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= '0' && c <= '9') return c - '0' + 26;
    return -1;
}

// Appends to whatever `out` already holds, such as the "xn--" prefix: first the ASCII characters
// in their order, then a hyphen if there were any, then one number for each remaining character.
// "bücher" gives "bcher-kva", which the steps below trace. False means a 32-bit overflow, and
// `out` then holds an unfinished label.
bool encode(std::u32string_view input, std::string& out) {
    std::size_t handled = 0;
    for (char32_t c : input) {
        if (c < 0x80) {
            out += static_cast<char>(c);
            ++handled;
        }
    }
    // Kept so that the first coded delta can be told from later ones; adapt treats it differently.
    const std::size_t basic = handled;
    if (basic > 0) out += '-';
    char32_t n = kInitialN;
    std::int32_t delta = 0;
    std::int32_t bias = kInitialBias;
    while (handled < input.size()) {
        // `m` becomes the smallest code point not yet written. Those below `n` are done, and
        // handled < input.size() guarantees that one is left.
        char32_t m = std::numeric_limits<char32_t>::max();
        for (char32_t c : input) {
            if (c >= n && c < m) m = c;
        }
        const auto points = static_cast<std::int64_t>(handled + 1);
        // The limit is tested by division, so the product below cannot overflow. Delta counts the
        // steps the decoder takes, and moving from n to m costs handled + 1 steps per code point:
        // for "bücher", (0xFC - 0x80) * 6 = 744.
        if (static_cast<std::int64_t>(m - n) > (kMax - delta) / points) return false;
        delta += static_cast<std::int32_t>((m - n) * points);
        n = m;
        for (char32_t c : input) {
            if (c < n) {
                if (delta == kMax) return false;
                // A smaller character standing before the one to insert is one more position to
                // pass; the "b" turns 744 into 745.
                ++delta;
            }
            if (c == n) {
                // Writes delta as a number of variable length, lowest digit first. For 745 with
                // bias 72, the threshold 1 gives digit 1 + 744 % 35 = 10, "k", and leaves 21;
                // threshold 1 again gives 21, "v", and leaves 0; threshold 26 then ends the number
                // with 0, "a".
                std::int32_t q = delta;
                for (std::int32_t k = kBase;; k += kBase) {
                    const std::int32_t t = threshold(k, bias);
                    if (q < t) break;
                    out += digit_to_char(t + (q - t) % (kBase - t));
                    q = (q - t) / (kBase - t);
                }
                out += digit_to_char(q);
                bias = adapt(delta, static_cast<std::int32_t>(handled + 1), handled == basic);
                // The next delta counts from the position just after this character.
                delta = 0;
                ++handled;
            }
        }
        // The end of the text is a possible insert position as well, so passing it costs one step
        // before the next code point is tried.
        ++delta;
        ++n;
    }
    return true;
}

// The text after the last hyphen holds the encoded code points; a hyphen at
// the very start is taken as the (empty) basic part.
bool decode(std::string_view input, std::u32string& out) {
    // The search runs from the back because the ASCII part may contain hyphens of its own. Without
    // a hyphen the whole label is coded digits.
    const std::size_t last_hyphen = input.rfind('-');
    if (last_hyphen != std::string_view::npos) {
        for (char c : input.substr(0, last_hyphen)) {
            if (static_cast<unsigned char>(c) >= 0x80) return false;
            out += static_cast<char32_t>(c);
        }
        input.remove_prefix(last_hyphen + 1);
    }
    char32_t n = kInitialN;
    std::int32_t i = 0;
    std::int32_t bias = kInitialBias;
    while (!input.empty()) {
        const std::int32_t old_i = i;
        // `w` is the weight of the next digit: it starts at 1 and is multiplied by 36 - t after
        // each digit that does not end the number.
        std::int32_t w = 1;
        for (std::int32_t k = kBase;; k += kBase) {
            // A number ends with a digit below its threshold, so running out of text before one
            // means that the label is cut short.
            if (input.empty()) return false;
            const std::int32_t digit = char_to_digit(input.front());
            input.remove_prefix(1);
            if (digit < 0) return false;
            // The same as asking whether i + digit * w passes the 32-bit limit, but without
            // computing a value that could overflow.
            if (digit > (kMax - i) / w) return false;
            i += digit * w;
            const std::int32_t t = threshold(k, bias);
            if (digit < t) break;
            if (w > kMax / (kBase - t)) return false;
            w *= kBase - t;
        }
        const auto length = static_cast<std::int32_t>(out.size() + 1);
        bias = adapt(i - old_i, length, old_i == 0);
        // `i` now counts steps over insert positions and code points together: the quotient moves
        // `n` on and the remainder is the position. For "bcher-kva", i = 745 and length = 6, so n
        // = 0x80 + 124 = 0xFC, inserted at position 1, which gives "bücher".
        if (i / length > kMax - static_cast<std::int32_t>(n)) return false;
        n += static_cast<char32_t>(i / length);
        i %= length;
        if (n < 0x80) return false;
        out.insert(out.begin() + i, n);
        // Counting resumes after the inserted character, matching the encoder's reset of delta.
        ++i;
    }
    return true;
}

}  // namespace punycode

bool is_ascii(std::u32string_view text) {
    return std::all_of(text.begin(), text.end(), [](char32_t c) { return c < 0x80; });
}

// A label already in punycode form must decode to characters that stand for
// themselves, or it could not have come out of the mapping step.
Failure check_punycode_label(std::u32string_view label) {
    // Punycode is plain ASCII. A non-ASCII character left in such a label after the mapping cannot
    // be part of it.
    if (!is_ascii(label)) return kInvalidIdn;
    std::u32string decoded;
    // The substr skips the four characters of "xn--". A bare "xn--" decodes to nothing and counts
    // as invalid.
    if (!punycode::decode(encode_utf8(label.substr(4)), decoded) || decoded.empty()) {
        return kInvalidIdn;
    }
    // An unsupported character is only remembered, so that an invalid one further on still decides
    // the answer.
    Failure unsupported;
    for (char32_t c : decoded) {
        // A dot hidden inside the coded form would turn one label into two.
        if (c == '.') return kInvalidIdn;
        Failure fault = check_valid_code_point(c);
        if (fault == kInvalidIdn) return fault;
        if (fault) unsupported = fault;
    }
    return unsupported;
}

// Domain to ASCII: map, then punycode every label that is not ASCII.
std::variant<std::string, std::string_view> domain_to_ascii(std::u32string_view domain) {
    // The whole domain is mapped before it is split, because other characters can become a dot:
    // U+3002 minus 0x2FD4 is U+002E.
    std::u32string mapped;
    Failure unsupported;
    for (char32_t c : domain) {
        Failure fault = map_idna_code_point(c, mapped);
        if (fault == kInvalidIdn) return *fault;
        if (fault) unsupported = fault;
    }
    // Reported only once the whole host is mapped: a disallowed character
    // anywhere makes the host invalid, which is the more useful answer.
    if (unsupported) return *unsupported;

    std::string out;
    std::size_t start = 0;
    Failure label_fault;
    // The comparison lets start equal the size, so a trailing dot yields one last empty label. For
    // "a." the second turn sees an empty label at start = 2, and the output keeps its dot.
    while (start <= mapped.size()) {
        std::size_t dot = mapped.find(U'.', start);
        if (dot == std::u32string::npos) dot = mapped.size();
        const std::u32string_view label(mapped.data() + start, dot - start);
        // Such a label is checked in its decoded form but written out as it stands, not encoded
        // again.
        if (label.substr(0, 4) == U"xn--") {
            Failure fault = check_punycode_label(label);
            if (fault == kInvalidIdn) return *fault;
            if (fault) label_fault = fault;
            out += encode_utf8(label);
        } else if (is_ascii(label)) {
            out += encode_utf8(label);
        } else {
            out += "xn--";
            // The encoder appends straight after the prefix. It fails only on overflow, which is
            // reported as an invalid name.
            if (!punycode::encode(label, out)) return kInvalidIdn;
        }
        if (dot == mapped.size()) break;
        out += '.';
        start = dot + 1;
    }
    // Held back until the last label, so that an invalid label anywhere outranks an unsupported
    // one.
    if (label_fault) return *label_fault;
    if (out.empty()) return kInvalidIdn;
    return out;
}

// ---------------------------------------------------------------------------
// IPv4

bool is_forbidden_host_code_point(unsigned char c) {
    // The length is spelled out because the text begins with a NUL, which would otherwise end it
    // at once. It must grow with each character added, or the last ones are ignored.
    static constexpr std::string_view kForbidden("\0\t\n\r #/:<>?@[\\]^|", 17);
    return kForbidden.find(static_cast<char>(c)) != std::string_view::npos;
}

// A domain has been percent-decoded before this test, so a '%' still present is a literal one and
// is refused. In an opaque host it may start an escape and passes.
bool is_forbidden_domain_code_point(unsigned char c) {
    return is_forbidden_host_code_point(c) || c <= 0x1F || c == '%' || c == 0x7F;
}

// The result has at least one part, which lets the callers use back() without a test: "" gives one
// empty part and "1.2." gives "1", "2" and "". The views point into `text`, which must outlive
// them.
std::vector<std::string_view> split_on_dots(std::string_view text) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    while (true) {
        const std::size_t dot = text.find('.', start);
        if (dot == std::string_view::npos) {
            parts.push_back(text.substr(start));
            return parts;
        }
        parts.push_back(text.substr(start, dot - start));
        start = dot + 1;
    }
}

// One dotted part: decimal, octal with a leading 0, or hex after "0x".
// Values past 2^32 saturate; they are out of range however large.
std::optional<std::uint64_t> parse_ipv4_number(std::string_view part) {
    if (part.empty()) return std::nullopt;
    unsigned radix = 10;
    if (part.size() >= 2 && part[0] == '0' && (part[1] == 'x' || part[1] == 'X')) {
        radix = 16;
        // For "0x" alone nothing is left, the loop does not run and the value is 0.
        part.remove_prefix(2);
    } else if (part.size() >= 2 && part[0] == '0') {
        // "010" is 8, and "08" fails because 8 is no octal digit. A lone "0" has size 1 and stays
        // decimal.
        radix = 8;
        part.remove_prefix(1);
    }
    // Clamping at 2^33 keeps value * 16 well inside 64 bits however long the part is, and it still
    // exceeds the largest limit parse_ipv4 compares with, 2^32.
    constexpr std::uint64_t kSaturated = std::uint64_t{1} << 33;
    std::uint64_t value = 0;
    for (char c : part) {
        const int digit = hex_value(c);
        if (digit < 0 || static_cast<unsigned>(digit) >= radix) return std::nullopt;
        value = std::min(value * radix + static_cast<unsigned>(digit), kSaturated);
    }
    return value;
}

// Whether the host is meant as an IPv4 address, so that a malformed one fails
// instead of passing as a domain.
bool ends_in_a_number(std::string_view domain) {
    std::vector<std::string_view> parts = split_on_dots(domain);
    // One trailing dot is overlooked, so "1.2.3.4." still counts as an address, while an empty
    // domain does not.
    if (parts.back().empty()) {
        if (parts.size() == 1) return false;
        parts.pop_back();
    }
    const std::string_view last = parts.back();
    if (!last.empty() && std::all_of(last.begin(), last.end(), [](char c) { return is_ascii_digit(c); })) {
        return true;
    }
    // This leaves the hex forms, such as "0x1f", which contain letters.
    return parse_ipv4_number(last).has_value();
}

std::optional<std::uint32_t> parse_ipv4(std::string_view domain) {
    std::vector<std::string_view> parts = split_on_dots(domain);
    if (parts.back().empty() && parts.size() > 1) parts.pop_back();
    if (parts.size() > 4) return std::nullopt;
    std::vector<std::uint64_t> numbers;
    for (std::string_view part : parts) {
        const auto number = parse_ipv4_number(part);
        if (!number) return std::nullopt;
        numbers.push_back(*number);
    }
    // All parts but the last stand for a single byte.
    for (std::size_t i = 0; i + 1 < numbers.size(); ++i) {
        if (numbers[i] > 255) return std::nullopt;
    }
    // The last part fills the bytes that the others leave. "127.1" has two parts, so the limit is
    // 2^(8 * 3) = 2^24, and the address is 127 * 2^24 + 1, which is 127.0.0.1. With one to four
    // parts the shift stays between 8 and 32.
    const std::uint64_t limit = std::uint64_t{1} << (8 * (5 - numbers.size()));
    if (numbers.back() >= limit) return std::nullopt;
    std::uint64_t address = numbers.back();
    for (std::size_t i = 0; i + 1 < numbers.size(); ++i) {
        address += numbers[i] << (8 * (3 - i));
    }
    return static_cast<std::uint32_t>(address);
}

std::string serialize_ipv4(std::uint32_t address) {
    std::string out;
    for (int shift = 24; shift >= 0; shift -= 8) {
        out += std::to_string((address >> shift) & 0xFF);
        if (shift > 0) out += '.';
    }
    return out;
}

// ---------------------------------------------------------------------------
// IPv6

using Ipv6Address = std::array<std::uint16_t, 8>;

// Reads the text between the brackets into eight 16-bit pieces. `piece` is the index of the next
// one to fill, and `compress` is the index just behind a "::", or empty while there was none.
// Pieces that follow "::" are stored right after it at first and moved to the end when the total
// is known.
std::optional<Ipv6Address> parse_ipv6(std::string_view input) {
    Ipv6Address address{};
    std::size_t piece = 0;
    std::optional<std::size_t> compress;
    std::size_t p = 0;
    // Reading past the end gives a NUL instead of leaving the text. at_end() is still needed to
    // tell that from a NUL in the input.
    const auto at = [&](std::size_t i) -> char { return i < input.size() ? input[i] : '\0'; };
    const auto at_end = [&] { return p >= input.size(); };

    if (at(p) == ':') {
        if (at(p + 1) != ':') return std::nullopt;
        p += 2;
        // The "::" uses up one zero piece itself, and `compress` points at the one behind it.
        compress = ++piece;
    }
    while (!at_end()) {
        // Text left over after eight pieces is too long. The test also keeps address[piece] below
        // inside the array.
        if (piece == 8) return std::nullopt;
        if (at(p) == ':') {
            // A second "::" would leave it open how many zeros each one stands for.
            if (compress) return std::nullopt;
            ++p;
            compress = ++piece;
            continue;
        }
        unsigned value = 0;
        std::size_t length = 0;
        while (length < 4 && !at_end() && is_ascii_hex_digit(at(p))) {
            value = value * 16 + static_cast<unsigned>(hex_value(at(p)));
            ++p;
            ++length;
        }
        if (at(p) == '.' && !at_end()) {
            // An IPv4 address in the last 32 bits.
            if (length == 0) return std::nullopt;
            // The digits were read as hex but begin a decimal part, so they are read again from
            // their start.
            p -= length;
            // The dotted form fills two pieces, so at most six may come before it.
            if (piece > 6) return std::nullopt;
            int numbers_seen = 0;
            while (!at_end()) {
                std::optional<unsigned> part;
                if (numbers_seen > 0) {
                    if (at(p) == '.' && numbers_seen < 4) {
                        ++p;
                    } else {
                        return std::nullopt;
                    }
                }
                if (at_end() || !is_ascii_digit(at(p))) return std::nullopt;
                while (!at_end() && is_ascii_digit(at(p))) {
                    const unsigned digit = static_cast<unsigned>(at(p) - '0');
                    if (!part) {
                        part = digit;
                    } else if (*part == 0) {
                        return std::nullopt;
                    } else {
                        part = *part * 10 + digit;
                    }
                    if (*part > 255) return std::nullopt;
                    ++p;
                }
                // Two decimal parts share one piece: for 192.168 it holds 192 first and then 192 *
                // 256 + 168 = 49320, which is 0xC0A8.
                address[piece] = static_cast<std::uint16_t>(address[piece] * 0x100 + *part);
                ++numbers_seen;
                if (numbers_seen == 2 || numbers_seen == 4) ++piece;
            }
            if (numbers_seen != 4) return std::nullopt;
            break;
        }
        if (!at_end() && at(p) == ':') {
            ++p;
            // A single colon at the end announces a piece that does not follow. A closing "::"
            // passes, because its second colon is still to come at this point.
            if (at_end()) return std::nullopt;
        } else if (!at_end()) {
            return std::nullopt;
        }
        address[piece] = static_cast<std::uint16_t>(value);
        ++piece;
    }
    if (compress) {
        // Moves the pieces behind "::" to the end, last one first, and leaves the zeros in
        // between. For "1::2", compress is 2 and piece is 3, so a single swap exchanges address[2]
        // with address[7].
        std::size_t swaps = piece - *compress;
        piece = 7;
        while (piece != 0 && swaps > 0) {
            std::swap(address[piece], address[*compress + swaps - 1]);
            --piece;
            --swaps;
        }
    } else if (piece != 8) {
        // Without "::" all eight pieces have to be written out.
        return std::nullopt;
    }
    return address;
}

// Lower-case hex, the first longest run of two or more zero pieces as "::".
std::string serialize_ipv6(const Ipv6Address& address) {
    std::optional<std::size_t> compress;
    // Starting at 1 leaves a lone zero piece uncompressed, and the strict comparison below keeps
    // the earlier of two equally long runs.
    std::size_t best_length = 1;
    for (std::size_t i = 0; i < 8;) {
        if (address[i] != 0) {
            ++i;
            continue;
        }
        std::size_t j = i;
        while (j < 8 && address[j] == 0) ++j;
        if (j - i > best_length) {
            best_length = j - i;
            compress = i;
        }
        i = j;
    }
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out = "[";
    bool ignore_zero = false;
    for (std::size_t i = 0; i < 8; ++i) {
        if (ignore_zero && address[i] == 0) continue;
        ignore_zero = false;
        if (compress == i) {
            // Behind another piece its own colon is already in place, so one more completes the
            // "::". At the start both are needed.
            out += (i == 0) ? "::" : ":";
            ignore_zero = true;
            continue;
        }
        std::string piece;
        std::uint16_t v = address[i];
        // The body runs at least once, so that a zero piece outside the compressed run is written
        // as "0".
        do {
            piece.insert(piece.begin(), kHex[v & 0xF]);
            v = static_cast<std::uint16_t>(v >> 4);
        } while (v != 0);
        out += piece;
        if (i != 7) out += ':';
    }
    out += ']';
    return out;
}

// ---------------------------------------------------------------------------
// Hosts

using HostResult = std::variant<std::string, std::string_view>;  // host or failure text

// Hosts of non-special schemes keep their case and their escapes. A forbidden character fails, and
// only control and non-ASCII bytes get percent-encoded. An empty input gives an empty host.
HostResult parse_opaque_host(std::string_view input) {
    for (char c : input) {
        if (is_forbidden_host_code_point(static_cast<unsigned char>(c))) return kInvalidDomainCharacter;
    }
    std::string out;
    percent_encode(out, input, EncodeSet::C0Control);
    return out;
}

// `input` is never empty for a special scheme: the state machine answers
// kEmptyHost before it gets here.
HostResult parse_host(std::string_view input, bool is_opaque) {
    // Brackets mean IPv6 under any scheme, so this comes before the opaque case.
    if (!input.empty() && input.front() == '[') {
        if (input.back() != ']' || input.size() < 2) return kInvalidIpv6;
        const auto address = parse_ipv6(input.substr(1, input.size() - 2));
        if (!address) return kInvalidIpv6;
        return serialize_ipv6(*address);
    }
    if (is_opaque) return parse_opaque_host(input);

    // Decoding comes first so that escaped text gets the same mapping and checks as plain text:
    // "%41" becomes "A" and then "a".
    const std::u32string domain = decode_utf8(percent_decode(input));
    auto ascii = domain_to_ascii(domain);
    if (const auto* fault = std::get_if<std::string_view>(&ascii)) return *fault;
    const std::string& ascii_domain = std::get<std::string>(ascii);
    for (char c : ascii_domain) {
        // This has to follow the mapping, which can produce forbidden characters: U+FF0F minus
        // 0xFEE0 is a slash.
        if (is_forbidden_domain_code_point(static_cast<unsigned char>(c))) return kInvalidDomainCharacter;
    }
    if (ends_in_a_number(ascii_domain)) {
        const auto address = parse_ipv4(ascii_domain);
        if (!address) return kInvalidIpv4;
        return serialize_ipv4(*address);
    }
    return ascii_domain;
}

// ---------------------------------------------------------------------------
// Schemes and paths

std::optional<std::uint16_t> default_port(std::string_view scheme) {
    // This doubles as the list of special schemes: is_special_scheme counts any scheme with a
    // default port, so adding one here also changes how its slashes, host and path are parsed.
    if (scheme == "http" || scheme == "ws") return 80;
    if (scheme == "https" || scheme == "wss") return 443;
    if (scheme == "ftp") return 21;
    return std::nullopt;
}

// A file address has no default port and is therefore named separately.
bool is_special_scheme(std::string_view scheme) {
    return scheme == "file" || default_port(scheme).has_value();
}

bool equals_ignoring_ascii_case(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return to_ascii_lower(x) == to_ascii_lower(y);
           });
}

// Escaped dots count as dots. They reach this test as typed, because the Path set does not encode
// '%'.
bool is_single_dot_segment(std::string_view s) { return s == "." || equals_ignoring_ascii_case(s, "%2e"); }

bool is_double_dot_segment(std::string_view s) {
    return s == ".." || equals_ignoring_ascii_case(s, ".%2e") || equals_ignoring_ascii_case(s, "%2e.") ||
           equals_ignoring_ascii_case(s, "%2e%2e");
}

// Takes "c:" as well as "c|". Only the colon form is normalized, and path() rewrites the bar when
// it stores the first segment of a file path.
bool is_windows_drive_letter(std::string_view s) {
    return s.size() == 2 && is_ascii_alpha(s[0]) && (s[1] == ':' || s[1] == '|');
}

bool is_normalized_windows_drive_letter(std::string_view s) {
    return is_windows_drive_letter(s) && s[1] == ':';
}

// The letter and its mark must be a whole segment: "c:" and "c:/x" qualify, "c:x" does not.
bool starts_with_windows_drive_letter(std::string_view s) {
    if (s.size() < 2 || !is_windows_drive_letter(s.substr(0, 2))) return false;
    if (s.size() == 2) return true;
    const char c = s[2];
    return c == '/' || c == '\\' || c == '?' || c == '#';
}

// Strips leading and trailing C0 controls and spaces, drops every tab and
// newline, and replaces invalid UTF-8 by U+FFFD.
std::string prepare_input(std::string_view input) {
    std::u32string text = decode_utf8(input);
    const auto is_outer = [](char32_t c) { return c <= 0x20; };
    const auto first = std::find_if_not(text.begin(), text.end(), is_outer);
    // The backward search ends at `first`, so an input of nothing but blanks gives last == first
    // and an empty result.
    const auto last =
        std::find_if_not(text.rbegin(), std::u32string::reverse_iterator(first), is_outer).base();
    std::string out;
    out.reserve(text.size());
    for (auto it = first; it < last; ++it) {
        // Tabs and newlines are dropped wherever they stand, so a newline between "ht" and "tp:"
        // still leaves "http:".
        if (*it != '\t' && *it != '\n' && *it != '\r') append_utf8(out, *it);
    }
    return out;
}

}  // namespace

// ---------------------------------------------------------------------------
// The basic URL parser's state machine. It runs over UTF-8 bytes: every state
// treats a non-ASCII code point like any other "anything else" character, so
// stepping over its bytes one at a time gives the same result.

class Parser {
public:
    // The base is borrowed and must outlive run(); null means that there is none.
    Parser(std::string input, const Url* base) : input_(std::move(input)), base_(base) {}

    // Gives each byte to the current state, and after the last one kEof. A state that wants the
    // next state to see the same byte steps pointer_ back by one, which the increment here undoes.
    // At the end of the input that step back also makes the size test fail, so the loop goes on
    // until a state accepts the end.
    ParseResult run() {
        for (;;) {
            c_ = pointer_ < size() ? static_cast<unsigned char>(input_[static_cast<std::size_t>(pointer_)])
                                   : kEof;
            if (Failure fault = step()) return ParseError{std::string(*fault)};
            if (pointer_ >= size()) break;
            ++pointer_;
        }
        // The result is moved out, so a Parser serves for a single run.
        return std::move(url_);
    }

private:
    enum class State {
        SchemeStart,
        Scheme,
        NoScheme,
        SpecialRelativeOrAuthority,
        PathOrAuthority,
        Relative,
        RelativeSlash,
        SpecialAuthoritySlashes,
        SpecialAuthorityIgnoreSlashes,
        Authority,
        Host,
        Port,
        File,
        FileSlash,
        FileHost,
        PathStart,
        Path,
        OpaquePath,
        Query,
        Fragment,
    };
    // Bytes are stored as 0 to 255, so -1 cannot be mistaken for one, and a NUL in the input does
    // not count as the end.
    static constexpr int kEof = -1;

    std::ptrdiff_t size() const { return static_cast<std::ptrdiff_t>(input_.size()); }
    std::string_view remaining() const {
        const auto next = static_cast<std::size_t>(pointer_ + 1);
        return next < input_.size() ? std::string_view(input_).substr(next) : std::string_view();
    }
    // Unlike remaining(), this includes the current byte, as the drive letter tests need.
    std::string_view from_pointer() const {
        return std::string_view(input_).substr(static_cast<std::size_t>(std::min(pointer_, size())));
    }
    bool is(char ch) const { return c_ == static_cast<unsigned char>(ch); }
    bool at_eof() const { return c_ == kEof; }
    bool special() const { return is_special_scheme(url_.scheme_); }
    // The backslash separates only under special schemes, so the answer depends on scheme_ being
    // set already.
    bool is_slash() const { return is('/') || (special() && is('\\')); }

    Failure step() {
        switch (state_) {
            case State::SchemeStart:
                return scheme_start();
            case State::Scheme:
                return scheme();
            case State::NoScheme:
                return no_scheme();
            case State::SpecialRelativeOrAuthority:
                return special_relative_or_authority();
            case State::PathOrAuthority:
                return path_or_authority();
            case State::Relative:
                return relative();
            case State::RelativeSlash:
                return relative_slash();
            case State::SpecialAuthoritySlashes:
                return special_authority_slashes();
            case State::SpecialAuthorityIgnoreSlashes:
                return special_authority_ignore_slashes();
            case State::Authority:
                return authority();
            case State::Host:
                return host();
            case State::Port:
                return port();
            case State::File:
                return file();
            case State::FileSlash:
                return file_slash();
            case State::FileHost:
                return file_host();
            case State::PathStart:
                return path_start();
            case State::Path:
                return path();
            case State::OpaquePath:
                return opaque_path();
            case State::Query:
                return query();
            case State::Fragment:
                return fragment();
        }
        return std::nullopt;
    }

    Failure scheme_start() {
        if (!at_eof() && is_ascii_alpha(static_cast<char32_t>(c_))) {
            buffer_ += to_ascii_lower(static_cast<char>(c_));
            state_ = State::Scheme;
        } else {
            state_ = State::NoScheme;
            --pointer_;
        }
        return std::nullopt;
    }

    Failure scheme() {
        if (!at_eof() &&
            (is_ascii_alphanumeric(static_cast<char32_t>(c_)) || is('+') || is('-') || is('.'))) {
            buffer_ += to_ascii_lower(static_cast<char>(c_));
        } else if (is(':')) {
            url_.scheme_ = std::move(buffer_);
            buffer_.clear();
            if (url_.scheme_ == "file") {
                state_ = State::File;
            } else if (special() && base_ != nullptr && base_->scheme_ == url_.scheme_) {
                // An address such as "http:x" may be relative to a base of the same scheme, so the
                // slashes that follow have to decide.
                state_ = State::SpecialRelativeOrAuthority;
            } else if (special()) {
                state_ = State::SpecialAuthoritySlashes;
            } else if (remaining().substr(0, 1) == "/") {
                state_ = State::PathOrAuthority;
                // Steps over the slash just seen in remaining(), so that path_or_authority starts
                // on the byte after it.
                ++pointer_;
            } else {
                // The string has to exist before opaque_path() appends to it. Having a value also
                // marks the address as one without path segments.
                url_.opaque_path_ = std::string();
                state_ = State::OpaquePath;
            }
        } else {
            // Not a scheme after all: start over as a relative address.
            buffer_.clear();
            state_ = State::NoScheme;
            // The loop's increment turns this into 0, and the whole input is read again.
            pointer_ = -1;
        }
        return std::nullopt;
    }

    Failure no_scheme() {
        if (base_ == nullptr) return kRelativeWithoutBase;
        // An opaque path has no segments to resolve against, so only a new fragment can be put on
        // such a base.
        if (base_->has_opaque_path() && !is('#')) return kRelativeWithOpaqueBase;
        if (base_->has_opaque_path()) {
            url_.scheme_ = base_->scheme_;
            url_.opaque_path_ = base_->opaque_path_;
            url_.query_ = base_->query_;
            url_.fragment_ = std::string();
            state_ = State::Fragment;
        } else {
            state_ = base_->scheme_ != "file" ? State::Relative : State::File;
            --pointer_;
        }
        return std::nullopt;
    }

    Failure special_relative_or_authority() {
        if (is('/') && remaining().substr(0, 1) == "/") {
            // Two slashes bring a host of their own, and nothing is taken from the base. Otherwise
            // the text is resolved against it, though it names a scheme.
            state_ = State::SpecialAuthorityIgnoreSlashes;
            ++pointer_;
        } else {
            state_ = State::Relative;
            --pointer_;
        }
        return std::nullopt;
    }

    Failure path_or_authority() {
        if (is('/')) {
            // One slash has been consumed on the way here, so this is the second and a host
            // follows. In "x:/a" the "a" is seen here instead and becomes the first path segment.
            state_ = State::Authority;
        } else {
            state_ = State::Path;
            --pointer_;
        }
        return std::nullopt;
    }

    // Needs a base, which both states that lead here have made sure of. It copies the base's parts
    // and then drops what the input replaces: against the path /a/b, "?q" keeps /a/b and "c" gives
    // /a/c.
    Failure relative() {
        url_.scheme_ = base_->scheme_;
        if (is_slash()) {
            state_ = State::RelativeSlash;
            return std::nullopt;
        }
        copy_authority_from_base();
        // For an empty input the work ends after these copies, and the result is the base without
        // its fragment.
        url_.path_ = base_->path_;
        url_.query_ = base_->query_;
        if (is('?')) {
            url_.query_ = std::string();
            state_ = State::Query;
        } else if (is('#')) {
            url_.fragment_ = std::string();
            state_ = State::Fragment;
        } else if (!at_eof()) {
            url_.query_.reset();
            shorten_path();
            state_ = State::Path;
            --pointer_;
        }
        return std::nullopt;
    }

    Failure relative_slash() {
        if (special() && (is('/') || is('\\'))) {
            state_ = State::SpecialAuthorityIgnoreSlashes;
        } else if (is('/')) {
            state_ = State::Authority;
        } else {
            // A single slash keeps the base's host but replaces the whole path. path_ is still
            // empty, because relative() returned before copying it.
            copy_authority_from_base();
            state_ = State::Path;
            --pointer_;
        }
        return std::nullopt;
    }

    Failure special_authority_slashes() {
        if (is('/') && remaining().substr(0, 1) == "/") {
            ++pointer_;
        } else {
            --pointer_;
        }
        state_ = State::SpecialAuthorityIgnoreSlashes;
        return std::nullopt;
    }

    Failure special_authority_ignore_slashes() {
        if (!is('/') && !is('\\')) {
            state_ = State::Authority;
            --pointer_;
        }
        return std::nullopt;
    }

    // Reads ahead over the host part only to find user information before an "@", then goes back
    // so that host() can read what follows it.
    Failure authority() {
        if (is('@')) {
            // Another "@" shows that the previous one belonged to the user information, so it is
            // put back in escaped form: "a@b@h" gives the username "a%40b".
            if (at_sign_seen_) buffer_.insert(0, "%40");
            at_sign_seen_ = true;
            // The last "@" ends the user information; earlier ones belong to it.
            for (std::size_t i = 0; i < buffer_.size(); ++i) {
                // The first colon divides name and password; later ones are escaped into the
                // password. The flag outlasts this call, so text up to a further "@" goes on in
                // the same field.
                if (buffer_[i] == ':' && !password_token_seen_) {
                    password_token_seen_ = true;
                    continue;
                }
                std::string& target = password_token_seen_ ? url_.password_ : url_.username_;
                percent_encode(target, std::string_view(buffer_).substr(i, 1), EncodeSet::Userinfo);
            }
            buffer_.clear();
        } else if (at_eof() || is_slash() || is('?') || is('#')) {
            // User information without a host behind it fails under any scheme.
            if (at_sign_seen_ && buffer_.empty()) return kEmptyHost;
            pointer_ -= static_cast<std::ptrdiff_t>(buffer_.size()) + 1;
            buffer_.clear();
            state_ = State::Host;
        } else {
            buffer_ += static_cast<char>(c_);
        }
        return std::nullopt;
    }

    Failure host() {
        // Between brackets a colon is part of an IPv6 address and starts no port.
        if (is(':') && !inside_brackets_) {
            // A port needs a host under any scheme, whereas without a port only special schemes
            // refuse an empty one.
            if (buffer_.empty()) return kEmptyHost;
            if (Failure fault = set_host(buffer_)) return fault;
            buffer_.clear();
            state_ = State::Port;
        } else if (at_eof() || is_slash() || is('?') || is('#')) {
            --pointer_;
            if (special() && buffer_.empty()) return kEmptyHost;
            if (Failure fault = set_host(buffer_)) return fault;
            buffer_.clear();
            state_ = State::PathStart;
        } else {
            if (is('[')) inside_brackets_ = true;
            if (is(']')) inside_brackets_ = false;
            buffer_ += static_cast<char>(c_);
        }
        return std::nullopt;
    }

    Failure port() {
        if (!at_eof() && is_ascii_digit(static_cast<char32_t>(c_))) {
            buffer_ += static_cast<char>(c_);
        } else if (at_eof() || is_slash() || is('?') || is('#')) {
            if (!buffer_.empty()) {
                std::uint32_t value = 0;
                for (char digit : buffer_) {
                    value = value * 10 + static_cast<std::uint32_t>(digit - '0');
                    // Tested after each digit, so value never gets beyond 65535 * 10 + 9 and a
                    // long run of digits cannot overflow it.
                    if (value > 0xFFFF) return kInvalidPort;
                }
                const auto port = static_cast<std::uint16_t>(value);
                if (default_port(url_.scheme_) == port) {
                    url_.port_.reset();
                } else {
                    url_.port_ = port;
                }
                buffer_.clear();
            }
            state_ = State::PathStart;
            --pointer_;
        } else {
            return kInvalidPort;
        }
        return std::nullopt;
    }

    Failure file() {
        // Set here as well because no_scheme() leads to this state without having stored a scheme.
        url_.scheme_ = "file";
        url_.host_ = std::string();
        if (is('/') || is('\\')) {
            state_ = State::FileSlash;
        } else if (base_ != nullptr && base_->scheme_ == "file") {
            url_.host_ = base_->host_;
            url_.path_ = base_->path_;
            url_.query_ = base_->query_;
            if (is('?')) {
                url_.query_ = std::string();
                state_ = State::Query;
            } else if (is('#')) {
                url_.fragment_ = std::string();
                state_ = State::Fragment;
            } else if (!at_eof()) {
                url_.query_.reset();
                // A drive letter in the input starts from a new root, so the base's path is
                // dropped whole instead of losing its last segment.
                if (!starts_with_windows_drive_letter(from_pointer())) {
                    shorten_path();
                } else {
                    url_.path_.clear();
                }
                state_ = State::Path;
                --pointer_;
            }
        } else {
            state_ = State::Path;
            --pointer_;
        }
        return std::nullopt;
    }

    Failure file_slash() {
        if (is('/') || is('\\')) {
            state_ = State::FileHost;
        } else {
            if (base_ != nullptr && base_->scheme_ == "file") {
                url_.host_ = base_->host_;
                if (!starts_with_windows_drive_letter(from_pointer()) && !base_->path_.empty() &&
                    is_normalized_windows_drive_letter(base_->path_[0])) {
                    url_.path_.push_back(base_->path_[0]);
                }
            }
            state_ = State::Path;
            --pointer_;
        }
        return std::nullopt;
    }

    Failure file_host() {
        if (at_eof() || is('/') || is('\\') || is('?') || is('#')) {
            --pointer_;
            if (is_windows_drive_letter(buffer_)) {
                // "file://c:/" names a drive, not a host; the path state takes the
                // buffer over as its first segment.
                state_ = State::Path;
            } else if (buffer_.empty()) {
                url_.host_ = std::string();
                state_ = State::PathStart;
            } else {
                HostResult parsed = parse_host(buffer_, false);
                if (const auto* fault = std::get_if<std::string_view>(&parsed)) return *fault;
                std::string& host = std::get<std::string>(parsed);
                if (host == "localhost") host.clear();
                url_.host_ = std::move(host);
                buffer_.clear();
                state_ = State::PathStart;
            }
        } else {
            buffer_ += static_cast<char>(c_);
        }
        return std::nullopt;
    }

    Failure path_start() {
        if (special()) {
            state_ = State::Path;
            if (!is('/') && !is('\\')) --pointer_;
        } else if (is('?')) {
            url_.query_ = std::string();
            state_ = State::Query;
        } else if (is('#')) {
            url_.fragment_ = std::string();
            state_ = State::Fragment;
        } else if (!at_eof()) {
            state_ = State::Path;
            if (!is('/')) --pointer_;
        }
        return std::nullopt;
    }

    Failure path() {
        if (at_eof() || is_slash() || is('?') || is('#')) {
            if (is_double_dot_segment(buffer_)) {
                shorten_path();
                // When no slash follows, the dots end the path, and the empty segment keeps the
                // closing slash: "/a/b/.." gives "/a/".
                if (!is_slash()) url_.path_.emplace_back();
            } else if (is_single_dot_segment(buffer_) && !is_slash()) {
                url_.path_.emplace_back();
            } else if (!is_single_dot_segment(buffer_)) {
                // Only the first segment can be a drive. The colon written here is what
                // shorten_path() looks for when it decides to keep it.
                if (url_.scheme_ == "file" && url_.path_.empty() && is_windows_drive_letter(buffer_)) {
                    buffer_[1] = ':';
                }
                url_.path_.push_back(buffer_);
            }
            buffer_.clear();
            if (is('?')) {
                url_.query_ = std::string();
                state_ = State::Query;
            } else if (is('#')) {
                url_.fragment_ = std::string();
                state_ = State::Fragment;
            }
        } else {
            // Encoded as it is collected, so buffer_ holds the segment in its final form when it
            // is compared and stored.
            append_encoded(buffer_, EncodeSet::Path);
        }
        return std::nullopt;
    }

    Failure opaque_path() {
        if (is('?')) {
            url_.query_ = std::string();
            state_ = State::Query;
        } else if (is('#')) {
            url_.fragment_ = std::string();
            state_ = State::Fragment;
        } else if (!at_eof()) {
            // Dots, slashes and case stay as written; only control and non-ASCII bytes are
            // escaped.
            append_encoded(*url_.opaque_path_, EncodeSet::C0Control);
        }
        return std::nullopt;
    }

    Failure query() {
        if (is('#') || at_eof()) {
            // The states that lead here have set query_ to an empty string, so it can be
            // dereferenced. The same agreement holds for fragment_ in fragment(). Special schemes
            // escape the apostrophe as well.
            percent_encode(*url_.query_, buffer_, special() ? EncodeSet::SpecialQuery : EncodeSet::Query);
            buffer_.clear();
            if (is('#')) {
                url_.fragment_ = std::string();
                state_ = State::Fragment;
            }
        } else {
            buffer_ += static_cast<char>(c_);
        }
        return std::nullopt;
    }

    Failure fragment() {
        if (!at_eof()) append_encoded(*url_.fragment_, EncodeSet::Fragment);
        return std::nullopt;
    }

    // Helpers shared by several states.

    void append_encoded(std::string& out, EncodeSet set) const {
        // Callers rule out the end of the input first, since kEof would be cast to the byte 0xFF
        // and encoded.
        const char ch = static_cast<char>(c_);
        percent_encode(out, std::string_view(&ch, 1), set);
    }

    void copy_authority_from_base() {
        url_.username_ = base_->username_;
        url_.password_ = base_->password_;
        url_.host_ = base_->host_;
        url_.port_ = base_->port_;
    }

    Failure set_host(std::string_view text) {
        // A scheme that is not special gets an opaque host. File hosts do not pass through here,
        // as file_host() parses them and handles "localhost" itself.
        HostResult parsed = parse_host(text, !special());
        if (const auto* fault = std::get_if<std::string_view>(&parsed)) return *fault;
        url_.host_ = std::move(std::get<std::string>(parsed));
        return std::nullopt;
    }

    // A file address keeps its drive letter: "file:///c:/.." stays on c:.
    void shorten_path() {
        if (url_.scheme_ == "file" && url_.path_.size() == 1 &&
            is_normalized_windows_drive_letter(url_.path_[0])) {
            return;
        }
        if (!url_.path_.empty()) url_.path_.pop_back();
    }

    std::string input_;
    const Url* base_;
    Url url_;
    State state_ = State::SchemeStart;
    // Text of the part being read, raw or encoded depending on the state. A state clears it before
    // handing over, except when file_host() leaves a drive letter for path().
    std::string buffer_;
    // Signed, because a state may step back to -1 before the loop's increment.
    std::ptrdiff_t pointer_ = 0;
    int c_ = kEof;
    bool at_sign_seen_ = false;
    bool inside_brackets_ = false;
    bool password_token_seen_ = false;
};

// ---------------------------------------------------------------------------
// Url

std::string Url::href() const {
    std::string out = scheme_ + ':';
    if (host_) {
        out += "//";
        // A password without a username still needs the separators and is written as ":p@".
        if (!username_.empty() || !password_.empty()) {
            out += username_;
            if (!password_.empty()) out += ':' + password_;
            out += '@';
        }
        out += *host_;
        if (port_) out += ':' + std::to_string(*port_);
    } else if (!opaque_path_ && path_.size() > 1 && path_[0].empty()) {
        // Without it "web+x:/.//p" would read back with "p" as its host.
        out += "/.";
    }
    out += pathname();
    if (query_) out += '?' + *query_;
    if (fragment_) out += '#' + *fragment_;
    return out;
}

std::string Url::origin() const {
    if (scheme_ == "blob") {
        const ParseResult inner = parse(pathname());
        if (inner && (inner->scheme() == "http" || inner->scheme() == "https")) return inner->origin();
        return "null";
    }
    if (!is_special() || scheme_ == "file") return "null";
    return protocol() + "//" + host();
}

// Includes the port when one is stored, which the parser does only for a port other than the
// scheme's default.
std::string Url::host() const {
    if (!host_) return std::string();
    return port_ ? *host_ + ':' + std::to_string(*port_) : *host_;
}

std::string Url::port() const { return port_ ? std::to_string(*port_) : std::string(); }

std::string Url::pathname() const {
    if (opaque_path_) return *opaque_path_;
    std::string out;
    // The slash goes before each segment, so the segments "a" and "" give "/a/", and an empty list
    // gives an empty string.
    for (const std::string& segment : path_) out += '/' + segment;
    return out;
}

std::string Url::search() const { return (query_ && !query_->empty()) ? '?' + *query_ : std::string(); }

std::string Url::hash() const {
    return (fragment_ && !fragment_->empty()) ? '#' + *fragment_ : std::string();
}

bool Url::is_special() const { return is_special_scheme(scheme_); }

ParseResult parse(std::string_view input) { return Parser(prepare_input(input), nullptr).run(); }

ParseResult parse(std::string_view input, const Url& base) {
    return Parser(prepare_input(input), &base).run();
}

ParseResult parse(std::string_view input, std::string_view base) {
    // The base is parsed first, so a bad one fails the call even when `input` is absolute and
    // would not need it.
    const ParseResult parsed_base = parse(base);
    if (!parsed_base) return ParseError{std::string(kInvalidBase)};
    return parse(input, *parsed_base);
}

}  // namespace framework::url
