/*
 * Makes random tokens as hex text and compares tokens without stopping at the first difference.
 */
#include "framework/bridge/secret_token.h"

#include <sys/random.h>

#include <cerrno>
#include <cstring>

#include "framework/app.h"

namespace framework {

std::string random_token() {
    unsigned char bytes[16];
    size_t filled = 0;
    while (filled < sizeof bytes) {
        // getrandom can return fewer bytes than asked or be interrupted by a signal, so the loop
        // resumes at `filled`.
        ssize_t n = getrandom(bytes + filled, sizeof bytes - filled, 0);
        if (n < 0) {
            if (errno == EINTR) continue;
            panic(std::string("cannot read a token from the system's random source: ") +
                  std::strerror(errno));
        }
        filled += static_cast<size_t>(n);
    }
    static constexpr char digits[] = "0123456789abcdef";
    std::string hex;
    for (unsigned char b : bytes) {
        // High half first: byte 0x3f becomes "3f".
        hex += digits[b >> 4];
        hex += digits[b & 15];
    }
    return hex;
}

bool same_token(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    // Gathers differing bits from every position; one mismatch leaves it nonzero.
    unsigned char diff = 0;
    for (size_t i = 0; i < a.size(); ++i) diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}

}  // namespace framework
