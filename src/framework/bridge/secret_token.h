#pragma once
// Unguessable tokens: the invoke key and the names of uploaded bytes.
#include <string>
#include <string_view>

namespace framework {

/// 16 bytes from the operating system's random source, as 32 lower-case hex digits.
std::string random_token();

/// Whether two tokens are equal, in a time that does not depend on where they first differ.
bool same_token(std::string_view a, std::string_view b);

}  // namespace framework
