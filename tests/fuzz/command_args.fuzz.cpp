// libFuzzer target for reading a command's arguments (framework::CommandArgs) and for the
// notification cut. Built and run by scripts/fuzz.
//
// Any JSON the page can send must either decode to exactly what it holds or be refused with
// the argument error naming the key and the command; nothing may crash, and the cut must keep
// whole code points.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "framework/bridge/command_args.h"
#include "shell/text.h"

namespace {

[[noreturn]] void fail(const char* what, const std::string& detail) {
    std::fprintf(stderr, "%s: %s\n", what, detail.c_str());
    std::abort();
}

void check_refusal(const framework::ArgumentError& e, std::string_view key, std::string_view command) {
    std::string prefix =
        "invalid args `" + std::string(key) + "` for command `" + std::string(command) + "`: ";
    std::string text = e.what();
    if (text.rfind(prefix, 0) != 0 || text.size() == prefix.size()) fail("refusal without its prefix", text);
}

void decode(const nlohmann::json& args, bool bytes_payload) {
    static constexpr std::string_view command = "save_file";
    framework::CommandArgs reader(std::string(command), args, bytes_payload);
    for (std::string_view key : {"name", "bytes", "title", "url", "", "handler"}) {
        const nlohmann::json* member =
            args.is_object() && !bytes_payload && args.contains(key) ? &args.at(key) : nullptr;
        try {
            auto text = reader.string(key);
            if (!member || !member->is_string() || *member != text)
                fail("string decoded from nothing", std::string(key));
        } catch (const framework::ArgumentError& e) {
            check_refusal(e, key, command);
            if (member && member->is_string()) fail("a string was refused", std::string(key));
        }
        try {
            auto bytes = reader.bytes(key);
            if (!member || !member->is_array() || member->size() != bytes.size())
                fail("bytes decoded from nothing", std::string(key));
            for (std::size_t i = 0; i < bytes.size(); ++i)
                if ((*member)[i] != bytes[i]) fail("a byte changed", std::to_string(i));
        } catch (const framework::ArgumentError& e) {
            check_refusal(e, key, command);
        }
        try {
            (void)reader.integer(key);
        } catch (const framework::ArgumentError& e) {
            check_refusal(e, key, command);
        }
        if ((reader.optional(key) != nullptr) != (member != nullptr))
            fail("optional disagrees", std::string(key));
    }
}

std::size_t code_points(std::string_view text) {
    std::size_t n = 0;
    for (char c : text) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return n;
}

void check_cut(const std::string& text, std::size_t limit) {
    auto cut = shell::cut_code_points(text, limit);
    if (text.compare(0, cut.size(), cut) != 0) fail("cut is not a prefix", cut);
    if (code_points(cut) != std::min(limit, code_points(text))) fail("cut has the wrong length", cut);
    if (cut.size() < text.size() && (static_cast<unsigned char>(text[cut.size()]) & 0xC0) == 0x80)
        fail("cut splits a code point", cut);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    auto args = nlohmann::json::parse(text, nullptr, false);
    const bool parsed = !args.is_discarded();
    if (!parsed) args = nlohmann::json::object({{"name", text}, {"title", text}});
    decode(args, false);
    decode(args, true);
    // The page's strings are always valid UTF-8 by the time they are cut.
    if (parsed && args.is_object())
        for (const auto& [key, value] : args.items())
            if (value.is_string()) check_cut(value.get<std::string>(), size % 7);
    return 0;
}
