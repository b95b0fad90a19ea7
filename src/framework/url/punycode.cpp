/*
 * Converts between code points and Punycode text, in which the ASCII characters come first, then a
 * hyphen, then the rest as variable-length base-36 numbers. Each number is a distance through
 * pairs of code point and insert position. Both directions must therefore update the code point,
 * the bias and the running distance in the same order, or the digits stop matching. Output is
 * appended as it is made, so a false return can leave partial text in the caller's string.
 */
#include "framework/url/punycode.h"

#include <cstddef>
#include <cstdint>
#include <limits>

namespace framework::url::punycode {
namespace {

constexpr std::int32_t base = 36, t_min = 1, t_max = 26, skew = 38, damp = 700;
constexpr std::int32_t initial_bias = 72;
constexpr char32_t initial_n = 0x80;
constexpr std::int32_t max_value = std::numeric_limits<std::int32_t>::max();

// Derives the next bias from the last distance, so that later digits suit numbers of similar size.
// The loop runs while delta exceeds 35 * 26 / 2 = 455. A first delta of 745 over 6 points shrinks
// to 1, giving 36 * 1 / 39 = 0.
std::int32_t adapt(std::int32_t delta, std::int32_t points, bool first_time) {
    delta = first_time ? delta / damp : delta / 2;
    delta += delta / points;
    std::int32_t k = 0;
    while (delta > ((base - t_min) * t_max) / 2) {
        delta /= base - t_min;
        k += base;
    }
    return k + (base - t_min + 1) * delta / (delta + skew);
}

// Clamps k - bias to 1..26. A digit below this threshold ends its number, so both directions need
// the same value at each step.
std::int32_t threshold(std::int32_t k, std::int32_t bias) {
    if (k <= bias) return t_min;
    if (k >= bias + t_max) return t_max;
    return k - bias;
}

char digit_to_char(std::int32_t d) { return static_cast<char>(d < 26 ? 'a' + d : '0' + d - 26); }

std::int32_t char_to_digit(char c) {
    if (c >= 'a' && c <= 'z') return c - 'a';
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= '0' && c <= '9') return c - '0' + 26;
    return -1;
}

}  // namespace

bool encode(std::u32string_view input, std::string& out) {
    std::size_t handled = 0;
    for (char32_t c : input) {
        if (c < 0x80) {
            out += static_cast<char>(c);
            ++handled;
        }
    }
    const std::size_t basic = handled;
    if (basic > 0) out += '-';
    char32_t n = initial_n;
    std::int32_t delta = 0;
    std::int32_t bias = initial_bias;
    while (handled < input.size()) {
        char32_t m = std::numeric_limits<char32_t>::max();
        for (char32_t c : input) {
            if (c >= n && c < m) m = c;
        }
        const auto points = static_cast<std::int64_t>(handled + 1);
        // Skipping from n to m passes every insert position once per code point, hence the factor.
        // For "bücher", 0xFC - 0x80 = 124 and 6 positions give 744; the 'b' before the "ü" makes
        // it 745.
        if (static_cast<std::int64_t>(m - n) > (max_value - delta) / points) return false;
        delta += static_cast<std::int32_t>((m - n) * points);
        n = m;
        for (char32_t c : input) {
            if (c < n) {
                if (delta == max_value) return false;
                ++delta;
            }
            if (c == n) {
                std::int32_t q = delta;
                // Least significant digit first: with bias 72, 745 gives 10, 21 and 0, written
                // "kva".
                for (std::int32_t k = base;; k += base) {
                    const std::int32_t t = threshold(k, bias);
                    if (q < t) break;
                    out += digit_to_char(t + (q - t) % (base - t));
                    q = (q - t) / (base - t);
                }
                out += digit_to_char(q);
                bias = adapt(delta, static_cast<std::int32_t>(handled + 1), handled == basic);
                delta = 0;
                ++handled;
            }
        }
        ++delta;
        ++n;
    }
    return true;
}

bool decode(std::string_view input, std::u32string& out) {
    // The last hyphen is the separator, because the ASCII part may contain hyphens itself while
    // the digits cannot.
    const std::size_t last_hyphen = input.rfind('-');
    if (last_hyphen != std::string_view::npos) {
        for (char c : input.substr(0, last_hyphen)) {
            if (static_cast<unsigned char>(c) >= 0x80) return false;
            out += static_cast<char32_t>(c);
        }
        input.remove_prefix(last_hyphen + 1);
    }
    char32_t n = initial_n;
    std::int32_t i = 0;
    std::int32_t bias = initial_bias;
    while (!input.empty()) {
        const std::int32_t old_i = i;
        std::int32_t w = 1;
        for (std::int32_t k = base;; k += base) {
            if (input.empty()) return false;
            const std::int32_t digit = char_to_digit(input.front());
            input.remove_prefix(1);
            if (digit < 0) return false;
            // Tested by division before the multiplication, since signed overflow is undefined.
            if (digit > (max_value - i) / w) return false;
            i += digit * w;
            const std::int32_t t = threshold(k, bias);
            if (digit < t) break;
            if (w > max_value / (base - t)) return false;
            w *= base - t;
        }
        const auto length = static_cast<std::int32_t>(out.size() + 1);
        // i is at least 1 after an insertion, so zero here marks the first number.
        bias = adapt(i - old_i, length, old_i == 0);
        if (i / length > max_value - static_cast<std::int32_t>(n)) return false;
        // The quotient advances the code point and the remainder is the position: 745 / 6 = 124
        // gives 0xFC, and 745 % 6 = 1 puts it after the 'b'.
        n += static_cast<char32_t>(i / length);
        i %= length;
        if (n < 0x80) return false;
        out.insert(out.begin() + i, n);
        ++i;
    }
    return true;
}

}  // namespace framework::url::punycode
