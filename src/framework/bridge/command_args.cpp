/*
 * Reads named arguments from a call's JSON and turns each problem into an ArgumentError with a
 * uniform text. The required getters go through member, which handles presence and the bytes
 * payload, and then check the type themselves. Failures end in fail, which adds the key and
 * command. take_bytes adds a path that moves a large byte array out of the request.
 */
#include "framework/bridge/command_args.h"

namespace framework {
namespace {

// Static, because CommandArgs keeps a pointer to it after the constructor returns.
const nlohmann::json& empty_object() {
    static const nlohmann::json empty = nlohmann::json::object();
    return empty;
}

// The arguments may hold text that is not valid UTF-8 only when they were built in C++ (the
// page's JSON always is); the message must not throw because of it.
std::string dump(const nlohmann::json& value) {
    return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string type_error(const nlohmann::json& value, std::string_view expected) {
    return "invalid type: " + describe_json_value(value) + ", expected " + std::string(expected);
}

constexpr std::string_view byte_expectation = "a byte from 0 to 255";

}  // namespace

std::string describe_json_value(const nlohmann::json& value) {
    switch (value.type()) {
        case nlohmann::json::value_t::null:
            return "null";
        case nlohmann::json::value_t::boolean:
            return "boolean `" + dump(value) + "`";
        case nlohmann::json::value_t::number_integer:
        case nlohmann::json::value_t::number_unsigned:
            return "integer `" + dump(value) + "`";
        case nlohmann::json::value_t::number_float:
            return "floating point `" + dump(value) + "`";
        case nlohmann::json::value_t::string:
            return "string " + dump(value);
        case nlohmann::json::value_t::array:
            return "sequence";
        case nlohmann::json::value_t::object:
            return "map";
        case nlohmann::json::value_t::binary:
            return "byte array";
        default:
            return "value";
    }
}

CommandArgs::CommandArgs(const InvokeRequest& request)
    : CommandArgs(request.command, request.args, request.bytes_payload) {}

// Only a pointer to the caller's JSON is kept, so that JSON must outlive this object. Anything
// other than an object is replaced by the shared empty one, which makes every lookup report a
// missing key.
CommandArgs::CommandArgs(std::string command, const nlohmann::json& args, bool bytes_payload)
    : command_(std::move(command)),
      args_(args.is_object() ? &args : &empty_object()),
      bytes_payload_(bytes_payload) {}

void CommandArgs::fail(std::string_view key, const std::string& reason) const {
    throw ArgumentError("invalid args `" + std::string(key) + "` for command `" + command_ + "`: " + reason);
}

// The reference points into the caller's JSON. A key that is present with the value null counts as
// found, and the getter then refuses it by type.
const nlohmann::json& CommandArgs::member(std::string_view key) const {
    if (bytes_payload_)
        fail(key, "command " + command_ + " expected a value for key " + std::string(key) +
                      " but the IPC call used a bytes payload");
    auto it = args_->find(key);
    if (it == args_->end()) fail(key, "command " + command_ + " missing required key " + std::string(key));
    return *it;
}

// A present null gives a pointer to a null value, which differs from the nullptr of an absent key.
const nlohmann::json* CommandArgs::optional(std::string_view key) const {
    if (bytes_payload_) return nullptr;
    auto it = args_->find(key);
    return it == args_->end() ? nullptr : &*it;
}

std::string CommandArgs::string(std::string_view key) const {
    const auto& value = member(key);
    if (!value.is_string()) fail(key, type_error(value, "a string"));
    return value.get<std::string>();
}

std::int64_t CommandArgs::integer(std::string_view key) const {
    const auto& value = member(key);
    // The library counts unsigned numbers as integers too, so both tests are needed to pick out
    // the signed ones.
    if (value.is_number_integer() && !value.is_number_unsigned()) return value.get<std::int64_t>();
    if (value.is_number_unsigned()) {
        auto u = value.get<std::uint64_t>();
        // 9223372036854775807 still passes, while 9223372036854775808 would turn negative in the
        // cast and is refused.
        if (u <= static_cast<std::uint64_t>(INT64_MAX)) return static_cast<std::int64_t>(u);
        fail(key, "invalid value: " + describe_json_value(value) + ", expected a 64-bit integer");
    }
    fail(key, type_error(value, "an integer"));
}

std::vector<std::uint8_t> CommandArgs::bytes(std::string_view key) const {
    const auto& value = member(key);
    // A binary value already consists of bytes, so it needs no range check; this getter copies it.
    if (value.is_binary()) return value.get_binary();
    if (!value.is_array()) fail(key, type_error(value, "an array of bytes"));
    std::vector<std::uint8_t> out;
    out.reserve(value.size());
    for (const auto& element : value) {
        if (!element.is_number_integer()) fail(key, type_error(element, byte_expectation));
        // Each kind is compared in its own type: -1 is stored signed and fails the lower bound,
        // 256 fails the upper one. Reading -1 as unsigned would make it a huge number.
        bool fits = element.is_number_unsigned()
                        ? element.get<std::uint64_t>() <= 255
                        : element.get<std::int64_t>() >= 0 && element.get<std::int64_t>() <= 255;
        if (!fits)
            fail(key, "invalid value: " + describe_json_value(element) + ", expected " +
                          std::string(byte_expectation));
        out.push_back(static_cast<std::uint8_t>(element.get<std::uint64_t>()));
    }
    return out;
}

// After a move the argument is still there but its bytes are gone, so the key should be read once.
std::vector<std::uint8_t> take_bytes(InvokeRequest& request, std::string_view key) {
    CommandArgs args(request);
    if (!request.bytes_payload && request.args.is_object()) {
        auto it = request.args.find(key);
        if (it != request.args.end() && it->is_binary())
            return std::move(static_cast<std::vector<std::uint8_t>&>(it->get_binary()));
    }
    // Everything else, refusals included, goes through the ordinary getter, so the texts are the
    // same on both paths.
    return args.bytes(key);
}

}  // namespace framework
