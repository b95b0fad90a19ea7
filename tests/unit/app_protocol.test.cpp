// The application protocol against the real embedded client.
#include <gtest/gtest.h>

#include <glib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>

#include "context/context.h"
#include "framework/protocol/app_protocol.h"
#include "framework/protocol/brotli.h"

namespace {

using framework::EmbeddedAssetSet;

// The set is made on the first call and then shared, so references and views taken from it stay
// good for the whole run.
const EmbeddedAssetSet& assets() {
    static const EmbeddedAssetSet set = framework::embedded_asset_set();
    return set;
}

// The end of the entry script's name is chosen by the client's build, so it is found by prefix and
// extension. No match gives an empty string, which the caller has to check.
std::string entry_script_key() {
    for (const auto& e : assets().entries)
        if (e.key.starts_with("/assets/index-") && e.key.ends_with(".js")) return std::string(e.key);
    return {};
}

// Names are compared exactly and the first match wins. A missing header and an empty one look the
// same to the caller.
std::string header(const framework::Response& r, const std::string& name) {
    for (const auto& [n, v] : r.headers)
        if (n == name) return v;
    return {};
}

TEST(RequestPath, DropsSchemeQueryFragmentAndOneTrailingSlash) {
    struct Case {
        const char* uri;
        const char* path;
    } cases[] = {
        {"app://localhost/", "/"},
        {"app://localhost", "/"},
        {"app://localhost/index.html", "/index.html"},
        {"app://localhost/index.html?x=1", "/index.html"},
        {"app://localhost/index.html#/note/1", "/index.html"},
        {"app://localhost/img/?a#b", "/img"},
        {"app://localhost/img//", "/img/"},
        {"app://localhost/fonts/OFL%2DBricolage.txt", "/fonts/OFL-Bricolage.txt"},
        {"app://localhost/a%20b", "/a b"},
        {"app://localhost/bad%zzescape%4", "/bad%zzescape%4"},
        {"app://localhost?q", "/"},
    };
    for (const auto& c : cases) EXPECT_EQ(framework::request_path(c.uri), c.path) << c.uri;
}

// An unknown path yields the page's key, not a failure, even when it ends in ".js". For "/index"
// the ".html" step and the fallback give the same key, so this table can't tell them apart;
// "/help" in the next test can.
TEST(ResolveAsset, FallsBackToThePage) {
    struct Case {
        const char* path;
        const char* key;
    } cases[] = {
        {"/", "/index.html"},
        {"/index.html", "/index.html"},
        {"/index", "/index.html"},
        {"/no/such/file.js", "/index.html"},
        {"/manifest.webmanifest", "/manifest.webmanifest"},
        {"/INDEX.HTML", "/index.html"},  // keys are exact: an unknown spelling gets the page
    };
    for (const auto& c : cases) EXPECT_EQ(framework::resolve_asset_key(assets(), c.path), c.key) << c.path;
}

TEST(ResolveAsset, DirectoryIndexAndHtmlSuffix) {
    // A fixture set shows the order: exact key, then ".html", then "/index.html".
    static const unsigned char empty_brotli[] = {0x3b};
    static const framework::EmbeddedAsset entries[] = {
        {"/index.html", {empty_brotli, 1}},
        {"/help.html", {empty_brotli, 1}},
        {"/docs/index.html", {empty_brotli, 1}},
        {"/docs", {empty_brotli, 1}},
    };
    // A slot table the size of one power of two with every entry reachable by linear search is
    // not a perfect hash, so build one by brute force like the build tool does.
    std::vector<short> slots;
    uint32_t seed = 0;
    // Tries seeds 1, 2, 3 and so on until the four keys land in four different slots. If the hash
    // spreads evenly, one seed works with a chance of 8*7*6*5 / 8^4, about 41%, so a few rounds
    // should do. The loop has no other end: keys that no seed can separate, such as two equal
    // ones, would keep it running.
    for (uint32_t s = 1;; ++s) {
        // A slot holds an index into the entries, and -1 marks it as free.
        std::vector<short> t(8, -1);
        bool ok = true;
        for (short i = 0; i < 4 && ok; ++i) {
            // The mask keeps the low three bits, giving 0 to 7, so it must change together with
            // the table size of 8.
            auto slot = framework::asset_hash(entries[i].key, s) & 7;
            if (t[slot] >= 0)
                ok = false;
            else
                t[slot] = i;
        }
        if (ok) {
            slots = t;
            seed = s;
            break;
        }
    }
    EmbeddedAssetSet set;
    set.entries = entries;
    set.slots = slots;
    // This has to be the seed the slots were filled with, or keys would be looked for in the wrong
    // places.
    set.seed = seed;
    EXPECT_EQ(framework::resolve_asset_key(set, "/help"), "/help.html");
    // The exact key wins although "/docs/index.html" exists too, and the next line gets the same
    // answer because the trailing slash is dropped before the lookup.
    EXPECT_EQ(framework::resolve_asset_key(set, "/docs"), "/docs");
    EXPECT_EQ(framework::resolve_asset_key(set, framework::request_path("app://localhost/docs/")), "/docs");
    EXPECT_EQ(framework::resolve_asset_key(set, "/other"), "/index.html");
    // The plain lookup has no fallback; only key resolution turns an unknown path into the page.
    EXPECT_FALSE(set.find("/nope"));
}

TEST(MediaType, SignatureThenExtension) {
    struct Case {
        const char* path;
        // The icon and font signatures contain NULs, so those cases build the string with an
        // explicit length of 6; a plain literal would end at its first NUL.
        std::string content;
        const char* type;
    } cases[] = {
        {"/assets/index-abc.js", "export {}", "text/javascript"},
        {"/sw.js", "self.addEventListener('fetch', () => {})", "text/javascript"},
        {"/assets/index-abc.css", "body{}", "text/css"},
        {"/index.html", "<!doctype html>", "text/html"},
        {"/img/notes-icon.svg", "<svg xmlns='http://www.w3.org/2000/svg'/>", "image/svg+xml"},
        {"/img/odd.svg", "\x89PNG\r\n\x1a\n....", "image/svg+xml"},  // .svg always wins
        {"/img/icon-192.png", "\x89PNG\r\n\x1a\n....", "image/png"},
        {"/img/favicon.ico", std::string("\0\0\1\0\3\0", 6), "image/vnd.microsoft.icon"},
        {"/fonts/bricolage.ttf", std::string("\0\1\0\0\0\x10", 6), "font/ttf"},
        {"/fonts/OFL-Bricolage.txt", "Copyright", "text/plain"},
        {"/manifest.webmanifest", "{}", "application/manifest+json"},
        {"/no-extension", "plain words", "application/octet-stream"},
        {"/renamed.txt", "\x89PNG\r\n\x1a\n....", "image/png"},  // the signature beats the name
    };
    // Text has no signature, so its extension decides; with neither clue the type is
    // application/octet-stream, even for readable words.
    for (const auto& c : cases) EXPECT_EQ(framework::media_type(c.path, c.content), c.type) << c.path;
}

TEST(ServeAsset, PageCarriesThePolicyWithEveryScriptDigest) {
    auto policy = context::content_policy(context::build_settings());
    auto page = framework::serve_asset(assets(), policy, "app://localhost/");
    ASSERT_EQ(page.status, 200);
    EXPECT_EQ(page.mime, "text/html");
    EXPECT_EQ(header(page, "Content-Type"), "text/html");
    EXPECT_NE(page.body.find("<div id=\"app\">"), std::string::npos);

    std::string csp = header(page, "Content-Security-Policy");
    auto start = csp.find("script-src ");
    ASSERT_NE(start, std::string::npos);
    // Takes the directive up to the next semicolon. If it is the last one, find returns npos and
    // the huge count simply runs to the end of the header.
    std::string script_src = csp.substr(start, csp.find(';', start) - start);
    std::string expected = "script-src 'self'";
    // The comparison is exact, so the digests must appear in the set's own order with one space
    // before each.
    for (const auto& d : assets().script_digests) expected += " " + d;
    EXPECT_EQ(script_src, expected);
    // The policy text itself never carries digests.
    EXPECT_EQ(policy.text().find("sha256"), std::string::npos);
}

TEST(ServeAsset, OnlyHtmlAnswersCarryAPolicy) {
    auto policy = context::content_policy(context::build_settings());
    auto key = entry_script_key();
    // With an empty key the address below would lose its path and lead to the page instead of a
    // script.
    ASSERT_FALSE(key.empty());
    // The query must not take part in the lookup: a key with "?v=1" on it would be unknown and
    // bring back the page as text/html.
    auto script = framework::serve_asset(assets(), policy, "app://localhost" + key + "?v=1");
    EXPECT_EQ(script.mime, "text/javascript");
    EXPECT_TRUE(header(script, "Content-Security-Policy").empty());
    auto manifest = framework::serve_asset(assets(), policy, "app://localhost/manifest.webmanifest");
    EXPECT_TRUE(header(manifest, "Content-Security-Policy").empty());
    EXPECT_NE(manifest.body.find("\"short_name\": \"Notes\""), std::string::npos);
}

TEST(EmbeddedAssets, DigestsCoverEveryScriptSortedAndWellFormed) {
    size_t scripts = 0;
    for (const auto& e : assets().entries) scripts += e.key.ends_with(".js");
    const auto& digests = assets().script_digests;
    EXPECT_EQ(digests.size(), scripts);
    EXPECT_TRUE(std::is_sorted(digests.begin(), digests.end()));
    // A SHA-256 digest has 32 bytes, which base64 writes as 43 characters and one "=". With
    // "sha256-" (7) and two quotes that makes 7 + 44 + 2 = 53.
    std::regex form("'sha256-[A-Za-z0-9+/]{43}='");
    for (const auto& d : digests) {
        EXPECT_EQ(d.size(), 53u) << d;
        EXPECT_TRUE(std::regex_match(d, form)) << d;
    }
    ASSERT_EQ(assets().page_digests.size(), 1u);
    // The page's own digest list is empty, which is why the policy test above expects the script
    // digests and nothing more.
    EXPECT_TRUE(assets().page_digests.at("/index.html").empty());
}

TEST(EmbeddedAssets, EveryEntryDecompressesAndIsFoundByItsKey) {
    for (const auto& e : assets().entries) {
        // Goes through the slot table, so a misplaced key fails here even if its entry is intact.
        auto found = assets().find(e.key);
        ASSERT_TRUE(found) << e.key;
        EXPECT_TRUE(framework::brotli_decompress(*found)) << e.key;
    }
}

// A file that can't be opened reads as empty, so it shows up as a content mismatch unless the
// stored entry is empty as well.
std::string file_bytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string sha256_digest(const std::string& bytes) {
    GChecksum* sum = g_checksum_new(G_CHECKSUM_SHA256);
    g_checksum_update(sum, reinterpret_cast<const guchar*>(bytes.data()), bytes.size());
    guint8 digest[32];
    // Passed in as the buffer's size and set by GLib to the number of bytes written.
    gsize length = sizeof digest;
    g_checksum_get_digest(sum, digest, &length);
    g_checksum_free(sum);
    gchar* text = g_base64_encode(digest, length);
    // Copies the text, so GLib's buffer can be freed right after.
    std::string out = std::string("'sha256-") + text + "'";
    g_free(text);
    return out;
}

TEST(EmbeddedAssets, TheTableIsTheBuiltClientByteForByte) {
    namespace fs = std::filesystem;
    const fs::path dist = MARLIX_CLIENT_DIST;
    std::set<std::string> files;
    // Relative paths with forward slashes and a leading "/" have the same form as the asset keys,
    // so the two sets can be compared directly.
    for (const auto& f : fs::recursive_directory_iterator(dist))
        if (f.is_regular_file()) files.insert("/" + fs::relative(f.path(), dist).generic_string());
    std::set<std::string> keys;
    std::set<std::string> digests;
    for (const auto& e : assets().entries) {
        const std::string key(e.key);
        keys.insert(key);
        auto bytes = framework::brotli_decompress(e.compressed);
        ASSERT_TRUE(bytes) << key;
        const std::string stored(bytes->begin(), bytes->end());
        // The leading slash has to go: joining a path with an absolute one would drop the dist
        // folder.
        EXPECT_EQ(stored, file_bytes(dist / key.substr(1))) << key;
        if (key.ends_with(".js")) digests.insert(sha256_digest(stored));
    }
    // Set equality works both ways: a file left out of the table and an entry without a file both
    // fail.
    EXPECT_EQ(keys, files);
    // Each script's digest is the one of its own bytes, and there is no other.
    EXPECT_EQ(digests, std::set<std::string>(assets().script_digests.begin(), assets().script_digests.end()));
    // The sets above hide repeats, so the sizes are compared too; a digest listed twice fails
    // here.
    EXPECT_EQ(digests.size(), assets().script_digests.size());

    // The page's files by name, and the client's chunks by the build's naming.
    for (const char* key :
         {"/index.html", "/manifest.webmanifest", "/fonts/bricolage.ttf", "/fonts/atkinson-next.ttf",
          "/fonts/OFL-Bricolage.txt", "/fonts/OFL-Atkinson.txt", "/img/favicon.ico", "/img/notes-icon.svg",
          "/img/apple-touch-icon.png", "/img/icon-192.png", "/img/icon-512.png", "/img/maskable-512.png",
          "/img/mark.svg", "/img/marlix-notes-light.svg", "/img/marlix-notes-dark.svg"})
        EXPECT_TRUE(keys.contains(key)) << key;
    // The name part allows no hyphen, so it ends at the first one even if the eight characters
    // after it contain more: "/assets/index-Ab-cd_12.js" gives "index.js".
    const std::regex chunk("/assets/([A-Za-z0-9_]+)-[A-Za-z0-9_-]{8}\\.(js|css)");
    // A multiset keeps repeats, so two builds of one chunk left side by side would count as 2
    // below.
    std::multiset<std::string> named;
    for (const auto& key : keys) {
        if (!key.starts_with("/assets/")) continue;
        std::smatch m;
        ASSERT_TRUE(std::regex_match(key, m, chunk)) << key;
        named.insert(m[1].str() + "." + m[2].str());
    }
    for (const char* name : {"index.js", "index.css", "api.js", "sync.js", "yjs.js"})
        EXPECT_EQ(named.count(name), 1u) << name;
}

// Failure comes back as an empty result without partial output, so callers must test it before
// reading the bytes, as the table test does.
TEST(Brotli, DamagedStreamGivesNothing) {
    const unsigned char junk[] = {0xff, 0xff, 0xff, 0x00, 0x12};
    EXPECT_FALSE(framework::brotli_decompress(junk));
    const unsigned char truncated[] = {0x1b, 0x03, 0x00};
    EXPECT_FALSE(framework::brotli_decompress(truncated));
}

}  // namespace
