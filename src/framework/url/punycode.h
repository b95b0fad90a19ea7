#pragma once
// Punycode, RFC 3492, with the overflow limits of 32-bit signed arithmetic.
#include <string>
#include <string_view>

namespace framework::url::punycode {

// Appends the encoded form of `input` to `out`; false when it overflows.
bool encode(std::u32string_view input, std::string& out);
// The text after the last hyphen holds the encoded code points; a hyphen at
// the very start is taken as the (empty) basic part.
bool decode(std::string_view input, std::u32string& out);

}  // namespace framework::url::punycode
