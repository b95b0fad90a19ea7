#pragma once
// Percent-encoding by the URL rules' encode sets, and decoding.
#include <string>
#include <string_view>

namespace framework::url {

enum class EncodeSet { c0_control, fragment, query, special_query, path, userinfo };

bool in_encode_set(unsigned char c, EncodeSet set);
// Appends `bytes` to `out`, every byte of `set` as %XX. Works byte by byte: the input is
// valid UTF-8, and every byte of a multi-byte sequence is above 0x7E, so this encodes whole
// code points.
void percent_encode(std::string& out, std::string_view bytes, EncodeSet set);
std::string percent_decode(std::string_view text);

}  // namespace framework::url
