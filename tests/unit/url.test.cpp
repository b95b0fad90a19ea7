// framework::url: the address forms the shell checks (sign-in addresses and
// links), the host forms an attacker uses to disguise one, and the error
// texts callers pass on. The expected values are Node's, except where noted.
#include <gtest/gtest.h>

#include <string>

#include "framework/url/url.h"

namespace {

using framework::url::parse;
using framework::url::ParseResult;

ParseResult parse_with(const char* input, const char* base) {
    return base != nullptr ? parse(input, std::string_view(base)) : parse(input);
}

struct HostCase {
    const char* input;
    const char* hostname;
};

class UrlHost : public testing::TestWithParam<HostCase> {};

TEST_P(UrlHost, SerialisesTheHost) {
    const auto parsed = parse(GetParam().input);
    ASSERT_TRUE(parsed) << GetParam().input << ": " << parsed.error().message;
    EXPECT_EQ(parsed->hostname(), GetParam().hostname) << GetParam().input;
}

INSTANTIATE_TEST_SUITE_P(
    Hosts, UrlHost,
    testing::Values(
        // domains: lower case, international names in punycode
        HostCase{"http://EXAMPLE.com/", "example.com"},
        HostCase{"https://ID.Marlix.UK:8443/", "id.marlix.uk"},
        HostCase{"http://bücher.de/", "xn--bcher-kva.de"}, HostCase{"http://BÜCHER.de/", "xn--bcher-kva.de"},
        HostCase{"http://straße.de/", "xn--strae-oqa.de"},
        HostCase{"http://ПРИМЕР.рф/", "xn--e1afmkfd.xn--p1ai"},
        HostCase{"http://例え.テスト/", "xn--r8jz45g.xn--zckzah"}, HostCase{"http://😀.la/", "xn--e28h.la"},
        HostCase{"http://ｅｘａｍｐｌｅ．com/", "example.com"}, HostCase{"http://a\u3002b/", "a.b"},
        HostCase{"http://a\u00adb\u200b.com/", "ab.com"},
        HostCase{"http://xn--bcher-kva.de/", "xn--bcher-kva.de"},
        HostCase{"http://XN--BCHER-KVA.de/", "xn--bcher-kva.de"},
        HostCase{"http://%62%C3%BCcher.de/", "xn--bcher-kva.de"}, HostCase{"http://a..b./", "a..b."},
        // IPv4 in every form a host may take
        HostCase{"http://0x7f.1/", "127.0.0.1"}, HostCase{"http://0177.0.0.1/", "127.0.0.1"},
        HostCase{"http://2130706433/", "127.0.0.1"}, HostCase{"http://127.1/", "127.0.0.1"},
        HostCase{"http://1.2.3.4./", "1.2.3.4"}, HostCase{"http://0x/", "0.0.0.0"},
        // IPv6: the first longest run of zeros compressed, lower-case hex
        HostCase{"http://[0:0:0:0:0:0:0:1]/", "[::1]"}, HostCase{"http://[1:0:0:2::3:0]/", "[1::2:0:0:3:0]"},
        HostCase{"http://[::ffff:192.168.0.1]/", "[::ffff:c0a8:1]"},
        HostCase{"http://[FE80::A]/", "[fe80::a]"},
        // opaque hosts of other schemes keep their case and are percent-encoded
        HostCase{"sc://ExAmple.COM/", "ExAmple.COM"}, HostCase{"sc://bücher/", "b%C3%BCcher"},
        HostCase{"sc://a%20b/", "a%20b"}, HostCase{"sc://[::1]/", "[::1]"},
        // file hosts
        HostCase{"file://LOCALHOST/x", ""}, HostCase{"file://Server/share", "server"}));

struct ComponentCase {
    const char* input;
    const char* base;
    const char* href;
    const char* protocol;
    const char* username;
    const char* password;
    const char* host;
    const char* port;
    const char* pathname;
    const char* search;
    const char* hash;
    const char* origin;
};

class UrlComponents : public testing::TestWithParam<ComponentCase> {};

TEST_P(UrlComponents, MatchesEveryComponent) {
    const ComponentCase& c = GetParam();
    const auto parsed = parse_with(c.input, c.base);
    ASSERT_TRUE(parsed) << c.input << ": " << parsed.error().message;
    EXPECT_EQ(parsed->href(), c.href);
    EXPECT_EQ(parsed->protocol(), c.protocol);
    EXPECT_EQ(parsed->username(), c.username);
    EXPECT_EQ(parsed->password(), c.password);
    EXPECT_EQ(parsed->host(), c.host);
    EXPECT_EQ(parsed->port(), c.port);
    EXPECT_EQ(parsed->pathname(), c.pathname);
    EXPECT_EQ(parsed->search(), c.search);
    EXPECT_EQ(parsed->hash(), c.hash);
    EXPECT_EQ(parsed->origin(), c.origin);
}

INSTANTIATE_TEST_SUITE_P(
    Addresses, UrlComponents,
    testing::Values(
        ComponentCase{"HTTPS://User:Pa%20ss@ID.Marlix.UK:443/a/./b/../c?x=1#top", nullptr,
                      "https://User:Pa%20ss@id.marlix.uk/a/c?x=1#top", "https:", "User", "Pa%20ss",
                      "id.marlix.uk", "", "/a/c", "?x=1", "#top", "https://id.marlix.uk"},
        // blanks and controls around it and line breaks inside are dropped
        ComponentCase{" \t https://id.marlix.uk/auth\n?q=1 \u0001", nullptr, "https://id.marlix.uk/auth?q=1",
                      "https:", "", "", "id.marlix.uk", "", "/auth", "?q=1", "", "https://id.marlix.uk"},
        // disguised hosts: what the address really points at
        ComponentCase{"https://evil.com\\@id.marlix.uk/", nullptr, "https://evil.com/@id.marlix.uk/",
                      "https:", "", "", "evil.com", "", "/@id.marlix.uk/", "", "", "https://evil.com"},
        ComponentCase{"https://id.marlix.uk\u3002evil.com/", nullptr, "https://id.marlix.uk.evil.com/",
                      "https:", "", "", "id.marlix.uk.evil.com", "", "/", "", "",
                      "https://id.marlix.uk.evil.com"},
        ComponentCase{"https://id.marlix.uk@evil.com:8080/", nullptr, "https://id.marlix.uk@evil.com:8080/",
                      "https:", "id.marlix.uk", "", "evil.com:8080", "8080", "/", "", "",
                      "https://evil.com:8080"},
        // dot segments, also percent-encoded
        ComponentCase{"http://a/b/%2e%2E/c/%2e/d", nullptr, "http://a/c/d", "http:", "", "", "a", "", "/c/d",
                      "", "", "http://a"},
        // each part has its own percent-encode set
        ComponentCase{"http://x/a b/ä?a b'#a b`", nullptr, "http://x/a%20b/%C3%A4?a%20b%27#a%20b%60",
                      "http:", "", "", "x", "", "/a%20b/%C3%A4", "?a%20b%27", "#a%20b%60", "http://x"},
        ComponentCase{"sc://x/a b'?a b'", nullptr, "sc://x/a%20b'?a%20b'", "sc:", "", "", "x", "", "/a%20b'",
                      "?a%20b'", "", "null"},
        // opaque paths
        ComponentCase{"mailto:Someone@Example.COM?subject=Hi there", nullptr,
                      "mailto:Someone@Example.COM?subject=Hi%20there", "mailto:", "", "", "", "",
                      "Someone@Example.COM", "?subject=Hi%20there", "", "null"},
        ComponentCase{"JavaScript:alert(1)", nullptr, "javascript:alert(1)", "javascript:", "", "", "", "",
                      "alert(1)", "", "", "null"},
        // file addresses keep their drive letter
        ComponentCase{"file:///C|/dir/../../x", nullptr, "file:///C:/x", "file:", "", "", "", "", "/C:/x", "",
                      "", "null"},
        ComponentCase{"file:c:\\dir\\f.txt", nullptr, "file:///c:/dir/f.txt", "file:", "", "", "", "",
                      "/c:/dir/f.txt", "", "", "null"},
        ComponentCase{"blob:https://a.com:8/uuid", nullptr, "blob:https://a.com:8/uuid", "blob:", "", "", "",
                      "", "https://a.com:8/uuid", "", "", "https://a.com:8"},
        // "/." keeps "//not-a-host" from reading back as a host
        ComponentCase{"web+demo:/.//not-a-host/", nullptr, "web+demo:/.//not-a-host/", "web+demo:", "", "",
                      "", "", "//not-a-host/", "", "", "null"},
        // relative addresses
        ComponentCase{"../d?q#f", "http://h/a/b/c", "http://h/a/d?q#f", "http:", "", "", "h", "", "/a/d",
                      "?q", "#f", "http://h"},
        ComponentCase{"//other:81/p", "https://h/a", "https://other:81/p", "https:", "", "", "other:81", "81",
                      "/p", "", "", "https://other:81"},
        ComponentCase{"#frag", "mailto:a@b", "mailto:a@b#frag", "mailto:", "", "", "", "", "a@b", "", "#frag",
                      "null"},
        // default ports disappear, others stay
        ComponentCase{"http://example.com:80/", nullptr, "http://example.com/", "http:", "", "",
                      "example.com", "", "/", "", "", "http://example.com"},
        ComponentCase{"ws://x:81", nullptr, "ws://x:81/", "ws:", "", "", "x:81", "81", "/", "", "",
                      "ws://x:81"},
        // Node 20 answers "sc://h"; by the standard a final ".." leaves one
        // empty segment, as "../" does.
        ComponentCase{"sc://h/a/../..", nullptr, "sc://h/", "sc:", "", "", "h", "", "/", "", "", "null"}));

struct FailureCase {
    const char* input;
    const char* base;
    const char* message;
};

class UrlFailure : public testing::TestWithParam<FailureCase> {};

TEST_P(UrlFailure, ExplainsWhy) {
    const FailureCase& c = GetParam();
    const auto parsed = parse_with(c.input, c.base);
    ASSERT_FALSE(parsed) << c.input << " parsed as " << parsed->href();
    EXPECT_EQ(parsed.error().message, c.message) << c.input;
}

INSTANTIATE_TEST_SUITE_P(
    Faults, UrlFailure,
    testing::Values(FailureCase{"id.marlix.uk/authorize", nullptr, "relative URL without a base"},
                    FailureCase{"", nullptr, "relative URL without a base"},
                    FailureCase{"x", "mailto:a@b", "relative URL with a cannot-be-a-base base"},
                    // Node 20 resolves this one; the standard only lets "#..." onto such a base.
                    FailureCase{"x#y", "about:blank", "relative URL with a cannot-be-a-base base"},
                    FailureCase{"x", "not a url", "invalid base URL"},
                    FailureCase{"https://", nullptr, "empty host"},
                    FailureCase{"http://user@/", nullptr, "empty host"},
                    FailureCase{"http://x:65536/", nullptr, "invalid port number"},
                    FailureCase{"http://x:8a/", nullptr, "invalid port number"},
                    FailureCase{"http://1.2.3.4.5/", nullptr, "invalid IPv4 address"},
                    FailureCase{"http://256.0.0.1/", nullptr, "invalid IPv4 address"},
                    FailureCase{"http://foo.09/", nullptr, "invalid IPv4 address"},
                    FailureCase{"http://[::1/", nullptr, "invalid IPv6 address"},
                    FailureCase{"http://[1::2::3]/", nullptr, "invalid IPv6 address"},
                    FailureCase{"http://a b/", nullptr, "invalid domain character"},
                    FailureCase{"http://a%20b/", nullptr, "invalid domain character"},
                    FailureCase{"sc://a^b/", nullptr, "invalid domain character"},
                    FailureCase{"http://xn--a/", nullptr, "invalid international domain name"},
                    FailureCase{"http://a\u00a0b/", nullptr, "invalid international domain name"},
                    FailureCase{"http://\u00ad/", nullptr, "invalid international domain name"},
                    // Node accepts it; right-to-left labels need checks this parser does
                    // not carry, so it refuses instead of guessing.
                    FailureCase{"http://مثال.com/", nullptr, "unsupported international domain name"}));

// Serialised addresses that are easy to get wrong must read back unchanged,
// or what was checked would differ from what is loaded.
TEST(Url, HrefReadsBackUnchanged) {
    for (const char* input :
         {"web+demo:/.//p", "sc:/..//p", "sc://h/..//p", "file:////server/x", "http://[::1]:8/a?b#c",
          "sc:a b ?c", "file:///C:/..", "http://a/%2e%2e/b", "https://xn--bcher-kva.de/"}) {
        const auto first = parse(input);
        ASSERT_TRUE(first) << input;
        const auto again = parse(first->href());
        ASSERT_TRUE(again) << first->href();
        EXPECT_EQ(again->href(), first->href()) << input;
    }
}

TEST(Url, InvalidUtf8ReadsAsReplacementCharacter) {
    const auto parsed = parse("http://x/\xC3(\xFF");
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->pathname(), "/%EF%BF%BD(%EF%BF%BD");
}

}  // namespace
