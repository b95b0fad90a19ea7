/*
 * Decides byte by byte which characters must be written as %XX, writes them so, and turns such
 * escapes back into bytes. The encoder asks the set test about each byte and appends to the
 * caller's string; the decoder needs no set. '%' is in none of the sets, so escapes already in the
 * input pass through the encoder unchanged.
 */
#include "framework/url/percent_encoding.h"

#include <cstddef>

#include "framework/url/ascii.h"

namespace framework::url {

// The sets nest by recursion, so a character added to query also joins special_query, path and
// userinfo; fragment is listed on its own.
bool in_encode_set(unsigned char c, EncodeSet set) {
    if (c < 0x20 || c > 0x7E) return true;
    switch (set) {
        case EncodeSet::c0_control:
            return false;
        case EncodeSet::fragment:
            return c == ' ' || c == '"' || c == '<' || c == '>' || c == '`';
        case EncodeSet::query:
            return c == ' ' || c == '"' || c == '#' || c == '<' || c == '>';
        case EncodeSet::special_query:
            return in_encode_set(c, EncodeSet::query) || c == '\'';
        case EncodeSet::path:
            return in_encode_set(c, EncodeSet::query) || c == '?' || c == '`' || c == '{' || c == '}';
        case EncodeSet::userinfo:
            return in_encode_set(c, EncodeSet::path) || c == '/' || c == ':' || c == ';' || c == '=' ||
                   c == '@' || (c >= '[' && c <= '^') || c == '|';
    }
    return true;
}

void percent_encode(std::string& out, std::string_view bytes, EncodeSet set) {
    static constexpr char hex_digits[] = "0123456789ABCDEF";
    for (char ch : bytes) {
        // A plain char may be negative from 0x80 up, which would break both the range test and the
        // table index.
        const auto c = static_cast<unsigned char>(ch);
        if (in_encode_set(c, set)) {
            out += '%';
            out += hex_digits[c >> 4];
            out += hex_digits[c & 0x0F];
        } else {
            out += ch;
        }
    }
}

std::string percent_decode(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // An incomplete or non-hex escape is copied as it stands. Decoded bytes are not scanned
        // again: "%2541" gives "%41".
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

}  // namespace framework::url
