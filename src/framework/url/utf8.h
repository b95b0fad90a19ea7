#pragma once
// UTF-8 in and out of code points.
#include <string>
#include <string_view>

namespace framework::url {

inline constexpr char32_t replacement_character = 0xFFFD;

void append_utf8(std::string& out, char32_t c);
// Decodes UTF-8 the way a browser decodes bytes into text: every maximal
// invalid subsequence becomes one U+FFFD.
std::u32string decode_utf8(std::string_view bytes);
std::string encode_utf8(std::u32string_view text);

}  // namespace framework::url
