/*
 * Converts between UTF-8 bytes and code points. Decoding never fails: malformed input turns into
 * replacement characters and reading goes on. Encoding appends one code point at a time and the
 * whole-text form just repeats that.
 */
#include "framework/url/utf8.h"

#include <cstddef>

namespace framework::url {

// The lead byte carries the length and the top bits, and each following byte carries six more:
// U+20AC becomes E2 82 AC.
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
        // Bounds for the next byte. Only the first continuation byte is ever narrowed: after E0
        // and F0 to refuse overlong forms, after ED to refuse surrogates, after F4 to refuse
        // values above U+10FFFF.
        unsigned char lower = 0x80, upper = 0xBF;
        if (b0 >= 0xC2 && b0 <= 0xDF) {
            needed = 1;
            c = b0 & 0x1F;
        } else if (b0 >= 0xE0 && b0 <= 0xEF) {
            needed = 2;
            c = b0 & 0x0F;
            if (b0 == 0xE0) lower = 0xA0;
            if (b0 == 0xED) upper = 0x9F;
        } else if (b0 >= 0xF0 && b0 <= 0xF4) {
            needed = 3;
            c = b0 & 0x07;
            if (b0 == 0xF0) lower = 0x90;
            if (b0 == 0xF4) upper = 0x8F;
        } else {
            // Stray continuation bytes, C0, C1 and F5 to FF cannot start a sequence, so each is
            // replaced alone.
            out += replacement_character;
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
        out += complete ? c : replacement_character;
        // j stops on the byte that did not fit, which is then read again as a possible start: E2
        // 82 41 gives U+FFFD and 'A'.
        i = j;
    }
    return out;
}

std::string encode_utf8(std::u32string_view text) {
    std::string out;
    for (char32_t c : text) append_utf8(out, c);
    return out;
}

}  // namespace framework::url
