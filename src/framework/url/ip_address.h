#pragma once
// IPv4 and IPv6 addresses in hosts: parsing and the serialised forms.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace framework::url {

using Ipv6Address = std::array<std::uint16_t, 8>;

// Whether the host is meant as an IPv4 address, so that a malformed one fails
// instead of passing as a domain.
bool ends_in_a_number(std::string_view domain);
std::optional<std::uint32_t> parse_ipv4(std::string_view domain);
std::string serialize_ipv4(std::uint32_t address);

std::optional<Ipv6Address> parse_ipv6(std::string_view input);
// Lower-case hex, the first longest run of two or more zero pieces as "::".
std::string serialize_ipv6(const Ipv6Address& address);

}  // namespace framework::url
