// Build tool: turns the client's build folder into the embedded asset set.
//
//   embed-assets <client-dist> <output.cpp>
//
// Every file is stored brotli-compressed under its address path ("/index.html", "/assets/..").
// Lookup is by a perfect hash computed here, so the program finds any key with one hash and
// one comparison. Every script gets its content-policy digest: "'sha256-" + base64 of the
// SHA-256 of the uncompressed bytes + "'", kept in ascending order of the text.
#include <brotli/encode.h>
#include <glib.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct Asset {
    std::string key;
    std::string bytes;
    std::string compressed;
};

std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    if (!in.good() && !in.eof()) throw std::runtime_error("cannot read " + path.string());
    return out.str();
}

std::string compress(const std::string& data) {
    size_t size = BrotliEncoderMaxCompressedSize(data.size());
    if (size == 0) size = data.size() + 1024;
    std::string out(size, '\0');
    if (!BrotliEncoderCompress(BROTLI_MAX_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, data.size(),
                               reinterpret_cast<const uint8_t*>(data.data()), &size,
                               reinterpret_cast<uint8_t*>(out.data())))
        throw std::runtime_error("brotli compression failed");
    out.resize(size);
    return out;
}

std::string script_digest(const std::string& data) {
    GChecksum* sum = g_checksum_new(G_CHECKSUM_SHA256);
    g_checksum_update(sum, reinterpret_cast<const guchar*>(data.data()), data.size());
    guint8 digest[32];
    gsize len = sizeof digest;
    g_checksum_get_digest(sum, digest, &len);
    g_checksum_free(sum);
    gchar* b64 = g_base64_encode(digest, len);
    std::string text = std::string("'sha256-") + b64 + "'";
    g_free(b64);
    return text;
}

// Must match framework::asset_hash exactly.
uint32_t asset_hash(const std::string& key, uint32_t seed) {
    uint32_t h = 2166136261u ^ seed;
    for (unsigned char c : key) {
        h ^= c;
        h *= 16777619u;
    }
    h ^= h >> 15;
    h *= 0x2c1b3c6du;
    h ^= h >> 12;
    return h;
}

// Finds a seed for which every key lands in its own slot of a table twice the next power of
// two above the key count.
std::pair<uint32_t, std::vector<int>> perfect_table(const std::vector<Asset>& assets) {
    size_t slots = 1;
    while (slots < assets.size() * 2) slots <<= 1;
    for (;;) {
        for (uint32_t seed = 1; seed < 1'000'000; ++seed) {
            std::vector<int> table(slots, -1);
            bool clash = false;
            for (size_t i = 0; i < assets.size() && !clash; ++i) {
                auto slot = asset_hash(assets[i].key, seed) & (slots - 1);
                if (table[slot] >= 0)
                    clash = true;
                else
                    table[slot] = static_cast<int>(i);
            }
            if (!clash) return {seed, table};
        }
        slots <<= 1;
    }
}

bool is_script(const std::string& key) { return key.size() > 3 && key.ends_with(".js"); }

void write_bytes(std::ostream& out, const std::string& data) {
    out << std::hex;
    for (size_t i = 0; i < data.size(); ++i) {
        if (i % 24 == 0) out << "\n ";
        out << "0x" << static_cast<unsigned>(static_cast<unsigned char>(data[i])) << ',';
    }
    out << std::dec;
}

std::string cpp_string(const std::string& s) {
    std::string out = "\"";
    for (char c : s) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: embed-assets <client-dist> <output.cpp>\n";
        return 2;
    }
    try {
        fs::path root = argv[1];
        if (!fs::is_regular_file(root / "index.html"))
            throw std::runtime_error("no index.html in " + root.string() + ": build the client first");
        std::vector<Asset> assets;
        for (const auto& entry : fs::recursive_directory_iterator(root)) {
            if (!entry.is_regular_file()) continue;
            Asset a;
            a.key = "/" + fs::relative(entry.path(), root).generic_string();
            a.bytes = read_file(entry.path());
            a.compressed = compress(a.bytes);
            assets.push_back(std::move(a));
        }
        std::sort(assets.begin(), assets.end(), [](const Asset& x, const Asset& y) { return x.key < y.key; });

        std::vector<std::string> digests;
        for (const auto& a : assets)
            if (is_script(a.key)) digests.push_back(script_digest(a.bytes));
        std::sort(digests.begin(), digests.end());

        auto [seed, table] = perfect_table(assets);

        std::ostringstream out;
        out << "// Generated by embed-assets from the client build. Do not edit.\n"
               "#include \"framework/embedded_assets.h\"\n\n"
               "namespace {\n";
        for (size_t i = 0; i < assets.size(); ++i) {
            out << "// " << assets[i].key << " (" << assets[i].bytes.size() << " bytes)\n";
            out << "const unsigned char asset_" << i << "[] = {";
            write_bytes(out, assets[i].compressed);
            out << "\n};\n";
        }
        out << "const framework::EmbeddedAsset entries[] = {\n";
        for (size_t i = 0; i < assets.size(); ++i)
            out << "  {" << cpp_string(assets[i].key) << ", {asset_" << i << ", sizeof asset_" << i
                << "}},\n";
        out << "};\nconst short slots[] = {";
        for (size_t i = 0; i < table.size(); ++i) out << (i % 16 ? " " : "\n  ") << table[i] << ',';
        out << "\n};\nconst char* const digests[] = {\n";
        for (const auto& d : digests) out << "  " << cpp_string(d) << ",\n";
        if (digests.empty()) out << "  nullptr,\n";
        out << "};\n}  // namespace\n\n"
               "namespace framework {\n"
               "EmbeddedAssetSet embedded_asset_set() {\n"
               "  EmbeddedAssetSet set;\n"
               "  set.entries = {entries, "
            << assets.size() << "};\n  set.slots = {slots, " << table.size() << "};\n  set.seed = " << seed
            << "u;\n  set.script_digests.assign(digests, digests + " << digests.size()
            << ");\n  set.page_digests[\"/index.html\"] = {};\n  return set;\n}\n}  // namespace framework\n";

        fs::path target = argv[2];
        std::ofstream file(target, std::ios::binary | std::ios::trunc);
        file << out.str();
        if (!file) throw std::runtime_error("cannot write " + target.string());
        std::cout << "embedded " << assets.size() << " assets, " << digests.size() << " script digests\n";
    } catch (const std::exception& e) {
        std::cerr << "embed-assets: " << e.what() << '\n';
        return 1;
    }
}
