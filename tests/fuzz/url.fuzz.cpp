// libFuzzer target for framework::url. Build and run from the repository root:
//   clang++ -std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined -Isrc \
//       src/framework/url/*.cpp tests/fuzz/url.fuzz.cpp -o /tmp/url-fuzz
//   mkdir -p /tmp/url-corpus && /tmp/url-fuzz -max_total_time=120 /tmp/url-corpus
// Any input must parse without a crash, and every address it yields must read
// back unchanged: the sign-in window loads the serialised form of what was
// checked, so reading that form again must give the same address.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "framework/url/url.h"

namespace {

using framework::url::parse;
using framework::url::ParseResult;
using framework::url::Url;

[[noreturn]] void fail(const char* what, std::string_view input, const std::string& href) {
    std::fprintf(stderr, "%s\n  input: %.*s\n  href:  %s\n", what, static_cast<int>(input.size()),
                 input.data(), href.c_str());
    std::abort();
}

void check(const ParseResult& result, std::string_view input) {
    if (!result) {
        if (result.error().message.empty()) fail("failure without a message", input, "");
        return;
    }
    const Url& url = *result;
    const std::string href = url.href();
    for (char c : href) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte > 0x7E) fail("href holds a control or non-ASCII byte", input, href);
    }
    const ParseResult again = parse(href);
    if (!again) fail("href does not parse again", input, href);
    if (again->href() != href) fail("href changes when parsed again", input, again->href());
    if (again->origin() != url.origin() || again->host() != url.host()) {
        fail("origin or host changes when parsed again", input, href);
    }
    // The remaining accessors must not trip the sanitizers either.
    (void)url.protocol();
    (void)url.port();
    (void)url.pathname();
    (void)url.search();
    (void)url.hash();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const Url http_base = *parse("https://user:pw@example.com:8080/a/b?q#f");
    static const Url file_base = *parse("file:///C:/dir/file");
    static const Url opaque_base = *parse("sc:opaque?q");
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    check(parse(input), input);
    check(parse(input, http_base), input);
    check(parse(input, file_base), input);
    check(parse(input, opaque_base), input);
    return 0;
}
