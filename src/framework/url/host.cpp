/*
 * Turns the raw host text of a URL into the form that is stored, or into a failure text. Bracketed
 * input is parsed as IPv6 for any scheme; after that, opaque hosts are only checked and
 * percent-encoded. Other hosts are percent-decoded, mapped to ASCII, checked, and rewritten as
 * IPv4 when their last part is a number.
 */
#include "framework/url/host.h"

#include "framework/url/failures.h"
#include "framework/url/idna.h"
#include "framework/url/ip_address.h"
#include "framework/url/percent_encoding.h"
#include "framework/url/utf8.h"

namespace framework::url {
namespace {

bool is_forbidden_host_code_point(unsigned char c) {
    // The length is given because the set starts with a NUL, which would otherwise end the string.
    static constexpr std::string_view forbidden("\0\t\n\r #/:<>?@[\\]^|", 17);
    return forbidden.find(static_cast<char>(c)) != std::string_view::npos;
}

bool is_forbidden_domain_code_point(unsigned char c) {
    return is_forbidden_host_code_point(c) || c <= 0x1F || c == '%' || c == 0x7F;
}

HostResult parse_opaque_host(std::string_view input) {
    for (char c : input) {
        if (is_forbidden_host_code_point(static_cast<unsigned char>(c))) return invalid_domain_character;
    }
    std::string out;
    percent_encode(out, input, EncodeSet::c0_control);
    return out;
}

}  // namespace

HostResult parse_host(std::string_view input, bool is_opaque) {
    if (!input.empty() && input.front() == '[') {
        if (input.back() != ']' || input.size() < 2) return invalid_ipv6;
        const auto address = parse_ipv6(input.substr(1, input.size() - 2));
        if (!address) return invalid_ipv6;
        return serialize_ipv6(*address);
    }
    if (is_opaque) return parse_opaque_host(input);

    const std::u32string domain = decode_utf8(percent_decode(input));
    auto ascii = domain_to_ascii(domain);
    if (const auto* fault = std::get_if<std::string_view>(&ascii)) return *fault;
    const std::string& ascii_domain = std::get<std::string>(ascii);
    // Checked after decoding and mapping, so that "%2F", which has become "/", is refused here.
    for (char c : ascii_domain) {
        if (is_forbidden_domain_code_point(static_cast<unsigned char>(c))) return invalid_domain_character;
    }
    if (ends_in_a_number(ascii_domain)) {
        const auto address = parse_ipv4(ascii_domain);
        if (!address) return invalid_ipv4;
        return serialize_ipv4(*address);
    }
    return ascii_domain;
}

}  // namespace framework::url
