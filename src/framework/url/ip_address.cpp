/*
 * Parses the IPv4 and IPv6 text found in hosts into numbers and writes those numbers back in one
 * canonical form. For IPv4, ends_in_a_number decides whether a host is to be treated as an
 * address, and parse_ipv4 splits and reads the same parts with the same helpers. IPv6 is read in
 * one pass into eight 16-bit pieces, and a "::" gap is widened at the end. The parsers answer
 * nullopt on malformed text.
 */
#include "framework/url/ip_address.h"

#include <algorithm>
#include <cstddef>
#include <utility>
#include <vector>

#include "framework/url/ascii.h"

namespace framework::url {
namespace {

// The result has at least one part, so callers may use back() at once: "" gives one empty part,
// and "1.2." gives "1", "2" and "". The views point into `text`.
std::vector<std::string_view> split_on_dots(std::string_view text) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    while (true) {
        const std::size_t dot = text.find('.', start);
        if (dot == std::string_view::npos) {
            parts.push_back(text.substr(start));
            return parts;
        }
        parts.push_back(text.substr(start, dot - start));
        start = dot + 1;
    }
}

// One dotted part: decimal, octal with a leading 0, or hex after "0x".
// Values past 2^32 saturate; they are out of range however large.
std::optional<std::uint64_t> parse_ipv4_number(std::string_view part) {
    if (part.empty()) return std::nullopt;
    unsigned radix = 10;
    if (part.size() >= 2 && part[0] == '0' && (part[1] == 'x' || part[1] == 'X')) {
        radix = 16;
        // "0x" alone leaves no digits and so counts as 0.
        part.remove_prefix(2);
    } else if (part.size() >= 2 && part[0] == '0') {
        radix = 8;
        part.remove_prefix(1);
    }
    // Above 2^32, the largest limit parse_ipv4 compares with, yet small enough that multiplying by
    // 16 and adding a digit cannot overflow 64 bits.
    constexpr std::uint64_t saturated = std::uint64_t{1} << 33;
    std::uint64_t value = 0;
    for (char c : part) {
        const int digit = hex_value(c);
        if (digit < 0 || static_cast<unsigned>(digit) >= radix) return std::nullopt;
        value = std::min(value * radix + static_cast<unsigned>(digit), saturated);
    }
    return value;
}

}  // namespace

bool ends_in_a_number(std::string_view domain) {
    std::vector<std::string_view> parts = split_on_dots(domain);
    if (parts.back().empty()) {
        if (parts.size() == 1) return false;
        parts.pop_back();
    }
    const std::string_view last = parts.back();
    // Catches "08" too, which is no valid octal number: the host then fails in parse_ipv4 instead
    // of passing as a domain.
    if (!last.empty() && std::all_of(last.begin(), last.end(), [](char c) { return is_ascii_digit(c); })) {
        return true;
    }
    return parse_ipv4_number(last).has_value();
}

std::optional<std::uint32_t> parse_ipv4(std::string_view domain) {
    std::vector<std::string_view> parts = split_on_dots(domain);
    if (parts.back().empty() && parts.size() > 1) parts.pop_back();
    if (parts.size() > 4) return std::nullopt;
    std::vector<std::uint64_t> numbers;
    for (std::string_view part : parts) {
        const auto number = parse_ipv4_number(part);
        if (!number) return std::nullopt;
        numbers.push_back(*number);
    }
    for (std::size_t i = 0; i + 1 < numbers.size(); ++i) {
        if (numbers[i] > 255) return std::nullopt;
    }
    // The last number fills all the bytes the earlier ones leave: in "127.1" it may go up to 2^24
    // - 1, and the result is (127 << 24) + 1, or 127.0.0.1.
    const std::uint64_t limit = std::uint64_t{1} << (8 * (5 - numbers.size()));
    if (numbers.back() >= limit) return std::nullopt;
    std::uint64_t address = numbers.back();
    for (std::size_t i = 0; i + 1 < numbers.size(); ++i) {
        address += numbers[i] << (8 * (3 - i));
    }
    return static_cast<std::uint32_t>(address);
}

std::string serialize_ipv4(std::uint32_t address) {
    std::string out;
    for (int shift = 24; shift >= 0; shift -= 8) {
        out += std::to_string((address >> shift) & 0xFF);
        if (shift > 0) out += '.';
    }
    return out;
}

std::optional<Ipv6Address> parse_ipv6(std::string_view input) {
    Ipv6Address address{};
    std::size_t piece = 0;
    // Index of the first piece after "::"; the "::" itself takes up one piece, which stays zero.
    std::optional<std::size_t> compress;
    std::size_t p = 0;
    const auto at = [&](std::size_t i) -> char { return i < input.size() ? input[i] : '\0'; };
    const auto at_end = [&] { return p >= input.size(); };

    if (at(p) == ':') {
        if (at(p + 1) != ':') return std::nullopt;
        p += 2;
        compress = ++piece;
    }
    while (!at_end()) {
        if (piece == 8) return std::nullopt;
        if (at(p) == ':') {
            if (compress) return std::nullopt;
            ++p;
            compress = ++piece;
            continue;
        }
        unsigned value = 0;
        std::size_t length = 0;
        while (length < 4 && !at_end() && is_ascii_hex_digit(at(p))) {
            value = value * 16 + static_cast<unsigned>(hex_value(at(p)));
            ++p;
            ++length;
        }
        if (at(p) == '.' && !at_end()) {
            // An IPv4 address in the last 32 bits.
            if (length == 0) return std::nullopt;
            // The digits were read as hex, so they are read again as decimal.
            p -= length;
            // The IPv4 part needs two pieces, so it may start at piece 6 at the latest.
            if (piece > 6) return std::nullopt;
            int numbers_seen = 0;
            while (!at_end()) {
                std::optional<unsigned> part;
                if (numbers_seen > 0) {
                    if (at(p) == '.' && numbers_seen < 4) {
                        ++p;
                    } else {
                        return std::nullopt;
                    }
                }
                if (at_end() || !is_ascii_digit(at(p))) return std::nullopt;
                while (!at_end() && is_ascii_digit(at(p))) {
                    const unsigned digit = static_cast<unsigned>(at(p) - '0');
                    if (!part) {
                        part = digit;
                    } else if (*part == 0) {
                        // A further digit after 0 means a leading zero, as in "01", which is
                        // refused here although parse_ipv4 takes it as octal.
                        return std::nullopt;
                    } else {
                        part = *part * 10 + digit;
                    }
                    if (*part > 255) return std::nullopt;
                    ++p;
                }
                // Two decimal numbers share one piece: 192.0 becomes 192 * 0x100 + 0 = 0xC000.
                address[piece] = static_cast<std::uint16_t>(address[piece] * 0x100 + *part);
                ++numbers_seen;
                if (numbers_seen == 2 || numbers_seen == 4) ++piece;
            }
            if (numbers_seen != 4) return std::nullopt;
            break;
        }
        if (!at_end() && at(p) == ':') {
            ++p;
            if (at_end()) return std::nullopt;
        } else if (!at_end()) {
            return std::nullopt;
        }
        address[piece] = static_cast<std::uint16_t>(value);
        ++piece;
    }
    if (compress) {
        // Moves the pieces read after "::" to the end, last one first, and leaves zeros in their
        // place. "::1" stores 1 at index 1 with compress 1 and piece 2, so a single swap puts it
        // at index 7.
        std::size_t swaps = piece - *compress;
        piece = 7;
        while (piece != 0 && swaps > 0) {
            std::swap(address[piece], address[*compress + swaps - 1]);
            --piece;
            --swaps;
        }
    } else if (piece != 8) {
        return std::nullopt;
    }
    return address;
}

std::string serialize_ipv6(const Ipv6Address& address) {
    std::optional<std::size_t> compress;
    std::size_t best_length = 1;
    for (std::size_t i = 0; i < 8;) {
        if (address[i] != 0) {
            ++i;
            continue;
        }
        std::size_t j = i;
        while (j < 8 && address[j] == 0) ++j;
        // Strictly greater, so a later run of equal length does not replace the first, and a
        // single zero cannot beat the starting length of 1.
        if (j - i > best_length) {
            best_length = j - i;
            compress = i;
        }
        i = j;
    }
    static constexpr char hex_digits[] = "0123456789abcdef";
    std::string out = "[";
    bool ignore_zero = false;
    for (std::size_t i = 0; i < 8; ++i) {
        if (ignore_zero && address[i] == 0) continue;
        ignore_zero = false;
        if (compress == i) {
            // After another piece, that piece's own colon is already written, so one more
            // completes the "::".
            out += (i == 0) ? "::" : ":";
            ignore_zero = true;
            continue;
        }
        std::string piece;
        std::uint16_t v = address[i];
        // The body runs at least once, so a zero piece is written as "0".
        do {
            piece.insert(piece.begin(), hex_digits[v & 0xF]);
            v = static_cast<std::uint16_t>(v >> 4);
        } while (v != 0);
        out += piece;
        if (i != 7) out += ':';
    }
    out += ']';
    return out;
}

}  // namespace framework::url
