#pragma once
// Reading a command's named arguments out of a page call, with the refusal texts the page
// receives when one is missing or has the wrong type.
#include <cstdint>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "framework/bridge/invoke.h"

namespace framework {

/// An argument that could not be read. `what()` is the whole text the page receives:
/// "invalid args `<key>` for command `<command>`: <reason>".
struct ArgumentError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

/// The named arguments of one call. Each getter reads one member and throws ArgumentError when
/// it is missing or does not fit; members nobody asks for are ignored. A call whose arguments
/// are not a JSON object has no members at all.
class CommandArgs {
public:
    explicit CommandArgs(const InvokeRequest& request);
    CommandArgs(std::string command, const nlohmann::json& args, bool bytes_payload = false);

    /// A JSON string.
    std::string string(std::string_view key) const;
    /// An array whose every element is an integer from 0 to 255, or a byte array the page
    /// posted as bytes (a JSON binary value).
    std::vector<std::uint8_t> bytes(std::string_view key) const;
    /// A JSON integer that fits 64 signed bits.
    std::int64_t integer(std::string_view key) const;
    /// Any JSON value; nullptr when the member is absent (and for a bytes payload).
    const nlohmann::json* optional(std::string_view key) const;

private:
    const nlohmann::json& member(std::string_view key) const;
    [[noreturn]] void fail(std::string_view key, const std::string& reason) const;

    std::string command_;
    const nlohmann::json* args_;
    bool bytes_payload_;
};

/// Reads `key` of the request as `CommandArgs::bytes` does, moving a posted byte array out of
/// the arguments instead of copying it: a file to save may be very large.
std::vector<std::uint8_t> take_bytes(InvokeRequest& request, std::string_view key);

/// How the argument reader names a JSON value it did not expect: "integer `5`",
/// "string \"x\"", "sequence", "map", "null" and so on.
std::string describe_json_value(const nlohmann::json& value);

}  // namespace framework
