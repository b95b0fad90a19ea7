#pragma once
// Host parsing: domains (through their ASCII form), IPv4, IPv6 and opaque hosts.
#include <string>
#include <string_view>
#include <variant>

namespace framework::url {

using HostResult = std::variant<std::string, std::string_view>;  // host or failure text

// `input` is never empty for a special scheme: the state machine answers
// empty_host before it gets here.
HostResult parse_host(std::string_view input, bool is_opaque);

}  // namespace framework::url
