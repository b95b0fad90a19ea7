#pragma once
// Why a step of the URL parser failed. The texts are stable, so that callers and tests can
// rely on them.
#include <optional>
#include <string_view>

namespace framework::url {

inline constexpr std::string_view relative_without_base = "relative URL without a base";
inline constexpr std::string_view relative_with_opaque_base = "relative URL with a cannot-be-a-base base";
inline constexpr std::string_view empty_host = "empty host";
inline constexpr std::string_view invalid_port = "invalid port number";
inline constexpr std::string_view invalid_ipv4 = "invalid IPv4 address";
inline constexpr std::string_view invalid_ipv6 = "invalid IPv6 address";
inline constexpr std::string_view invalid_domain_character = "invalid domain character";
inline constexpr std::string_view invalid_idn = "invalid international domain name";
inline constexpr std::string_view unsupported_idn = "unsupported international domain name";
inline constexpr std::string_view invalid_base = "invalid base URL";

// A step of the parser either succeeds or carries one of the texts above.
using Failure = std::optional<std::string_view>;

}  // namespace framework::url
