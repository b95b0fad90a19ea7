#pragma once
// Domain to ASCII: the mapping step of international domain names, then punycode.
#include <string>
#include <string_view>
#include <variant>

namespace framework::url {

// The ASCII form of `domain`, or the failure text.
std::variant<std::string, std::string_view> domain_to_ascii(std::u32string_view domain);

}  // namespace framework::url
