/*
 * Two UTF-8 helpers that walk the text byte by byte and return a new string; neither checks that
 * its input is valid.
 */
#include "shell/text.h"

namespace shell {

std::string cut_code_points(std::string_view text, std::size_t limit) {
    std::size_t seen = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Continuation bytes belong to the code point before them.
        if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) continue;
        // Stopping at the next lead byte keeps the last character whole.
        if (seen == limit) return std::string(text.substr(0, i));
        ++seen;
    }
    return std::string(text);
}

std::string replace_nul(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        if (c == '\0')
            out += "\xEF\xBF\xBD";
        else
            out += c;
    }
    return out;
}

}  // namespace shell
