/*
 * Carries command calls from a page's script to the program, and replies and events back.
 * page_bridge_script produces the page's half, which sends JSON with the invoke key and uploads
 * byte arrays separately. handle_page_message is the receiving half: it decodes the text, checks
 * the key, collects the uploads, applies the permissions and then runs an event command or the
 * application's dispatcher. That order matters, since each step relies on the one before it. The
 * process-wide key and the staged uploads are the state both halves share.
 */
#include "framework/bridge/page_bridge.h"

#include <algorithm>
#include <variant>

#include "framework/app.h"
#include "framework/bridge/command_args.h"
#include "framework/bridge/core_permissions.h"
#include "framework/bridge/secret_token.h"
#include "framework/bridge/staged_bytes.h"
#include "framework/protocol/app_protocol.h"
#include "framework/url/url.h"

namespace framework {
namespace {

// Deeper JSON than any real call holds; replies and event payloads are written back out
// recursively, so a page must not be able to exhaust the main thread's stack with nesting.
constexpr int max_message_depth = 256;

// A JSON text safe to place inside a script: ASCII only, so no line separators or invalid
// UTF-8 reach the script source.
std::string script_literal(const nlohmann::json& value) {
    return value.dump(-1, ' ', true, nlohmann::json::error_handler_t::replace);
}

// One decoded message. The key is only known to be a string here; handle_page_message compares it
// before anything else is used.
struct PageCall {
    std::string key;
    InvokeRequest request;
    /// {argument: upload token}, or null.
    nlohmann::json staged;
};

// Puts the uploaded bytes into the arguments "staged" names them for ({argument: token}). The
// names must be arguments the JSON does not hold itself, and each token an upload of this
// window that still waits; every named upload is taken out, whether the call goes on or not.
std::optional<std::string> take_staged_arguments(PageCall& call, const MessageSource& source) {
    if (call.staged.is_null()) return std::nullopt;
    if (!call.staged.is_object()) return std::string("invalid call message");
    std::optional<std::string> refusal;
    // Setting the refusal before the loop also keeps the assignment below away from arguments that
    // are not an object.
    if (!call.request.args.is_object()) refusal = "invalid call message";
    for (const auto& [name, token] : call.staged.items()) {
        // The upload is taken before the name is checked, so a refused call leaves none of its
        // named uploads behind.
        auto bytes = token.is_string() ? staged_bytes().take(token.get<std::string>(), source.window_label)
                                       : std::nullopt;
        // The first refusal is kept, but the loop goes on in order to take out the remaining
        // tokens.
        if (refusal) continue;
        // Without this check an upload could silently replace an argument the page also gave in
        // the JSON.
        if (!token.is_string() || call.request.args.contains(name))
            refusal = "invalid call message";
        else if (!bytes)
            refusal = "the call's uploaded bytes are not waiting";
        else
            call.request.args[name] = nlohmann::json::binary(std::move(*bytes));
    }
    return refusal;
}

// Builds the document as the library's parser does, but stops at the first container that
// would open deeper than the limit. The library's parse callback only discards such values and
// reads on, keeping a stack entry for every bracket, so a page could make it spend gigabytes.
class BoundedDocument : public nlohmann::detail::json_sax_dom_parser<nlohmann::json> {
public:
    // The false turns exceptions off: a syntax error makes the parse return false and is handled
    // by decode_message.
    explicit BoundedDocument(nlohmann::json& root) : json_sax_dom_parser(root, false) {}
    // enter runs first, so a container beyond the limit is not built. Returning false makes the
    // parser stop at once.
    bool start_object(std::size_t size) { return enter() && json_sax_dom_parser::start_object(size); }
    bool start_array(std::size_t size) { return enter() && json_sax_dom_parser::start_array(size); }
    bool end_object() {
        --depth_;
        return json_sax_dom_parser::end_object();
    }
    bool end_array() {
        --depth_;
        return json_sax_dom_parser::end_array();
    }
    bool too_deep() const { return too_deep_; }

private:
    bool enter() {
        // With the limit at 256, the 256th nested container is accepted and the 257th sets the
        // flag. Closed containers are counted down again, so siblings do not add up. The flag
        // stays set because parsing ends there.
        too_deep_ = ++depth_ > max_message_depth;
        return !too_deep_;
    }
    int depth_ = 0;
    bool too_deep_ = false;
};

// The digit's value, or 16 for anything that is not a hex digit.
unsigned hex_value(char c) {
    if (c >= '0' && c <= '9') return static_cast<unsigned>(c - '0');
    if (c >= 'a' && c <= 'f') return static_cast<unsigned>(c - 'a' + 10);
    if (c >= 'A' && c <= 'F') return static_cast<unsigned>(c - 'A' + 10);
    return 16;
}

// The value of the \uXXXX escape at `at`, if one is there.
std::optional<unsigned> escape_at(std::string_view text, std::size_t at) {
    // The length is tested before any character is read, so a position past the end is allowed.
    // mend_lone_surrogates relies on this when it looks for a second half after the last escape.
    if (at + 6 > text.size() || text[at] != '\\' || text[at + 1] != 'u') return std::nullopt;
    unsigned value = 0;
    for (std::size_t i = at + 2; i < at + 6; ++i) {
        const unsigned digit = hex_value(text[i]);
        if (digit > 15) return std::nullopt;
        value = value * 16 + digit;
    }
    return value;
}

// Either the call or the text to refuse it with.
std::variant<PageCall, std::string> decode_message(std::string_view text, const std::string& window_label) {
    // The size is checked first, so an oversized text is neither scanned nor parsed.
    if (text.size() > page_message_limit) return oversized_message_refusal();
    // text may point into this string from here on, so it has to live until parsing is done.
    const auto mended = mend_lone_surrogates(text);
    if (mended) text = *mended;
    nlohmann::json message;
    BoundedDocument document(message);
    // Strict: nothing but whitespace may follow the message.
    bool parsed = nlohmann::json::sax_parse(text, &document, nlohmann::json::input_format_t::json, true);
    // Tested before the general failure, because stopping at the depth limit also makes the parse
    // return false.
    if (document.too_deep()) return std::string("the call's arguments nest too deeply");
    if (!parsed || message.is_discarded()) return std::string("the call's arguments are not valid JSON");
    if (!message.is_object()) return std::string("invalid call message");
    auto key = message.find("key");
    auto cmd = message.find("cmd");
    if (key == message.end() || !key->is_string()) return std::string("invalid invoke key");
    if (cmd == message.end() || !cmd->is_string()) return std::string("invalid call message");
    // The call starts with an empty argument object and no bytes payload; the steps below change
    // that only if the message has such members.
    PageCall call{key->get<std::string>(), {cmd->get<std::string>(), nlohmann::json::object(), window_label}};
    // When both members are present, bytes wins and args is ignored.
    if (auto bytes = message.find("bytes"); bytes != message.end()) {
        call.request.bytes_payload = true;
        try {
            // The whole message serves as the argument object here, so the list gets the same 0 to
            // 255 check as any byte argument. Its detailed error is replaced by the general one
            // below.
            call.request.bytes = CommandArgs(call.request.command, message).bytes("bytes");
        } catch (const ArgumentError&) {
            return std::string("invalid call message");
        }
    } else if (auto args = message.find("args"); args != message.end()) {
        // Any JSON type is accepted at this point. Arguments that are not an object later read as
        // having no members.
        call.request.args = std::move(*args);
    }
    if (auto staged = message.find("staged"); staged != message.end()) call.staged = std::move(*staged);
    return call;
}

// Handles the three event commands. Subscriptions are kept in the page's script, so listen and
// unlisten only check their arguments and answer. A missing or wrong argument throws
// ArgumentError, which handle_page_message turns into a refusal.
void serve_event_command(App& app, const InvokeRequest& request, const InvokeResolver& resolver) {
    CommandArgs args(request);
    if (request.command == event_listen_command) {
        // Read only for its check; the value is not needed.
        args.string("event");
        resolver.resolve(args.integer("handler"));
    } else if (request.command == event_unlisten_command) {
        args.string("event");
        args.integer("eventId");
        resolver.resolve(nullptr);
    } else {
        auto event = args.string("event");
        const auto* payload = args.optional("payload");
        // An emit without a payload delivers null.
        nlohmann::json value = payload ? *payload : nlohmann::json();
        // The event goes to every window, the sending one included. Each page's script then picks
        // out its own listeners.
        for (const auto& window : app.windows()) window->emit(event, value);
        resolver.resolve(nullptr);
    }
}

// Separates the commands answered here from those for the application's dispatcher. A new event
// command has to be added here and in serve_event_command.
bool is_event_command(const std::string& command) {
    return command == event_listen_command || command == event_unlisten_command ||
           command == event_emit_command;
}

}  // namespace

const std::string& invoke_key() {
    // Made once per process on first use, so the key written into the script and the one compared
    // later are the same.
    static const std::string key = random_token();
    return key;
}

// Used for the shell's own refusal and inside the page script, so a page sees the same text
// whichever side refuses.
std::string oversized_message_refusal() {
    return "the call's message is larger than the limit of " + std::to_string(page_message_limit) + " bytes";
}

std::optional<std::string> mend_lone_surrogates(std::string_view text) {
    std::optional<std::string> mended;
    std::size_t copied = 0;  // text before this is in `mended` already
    for (std::size_t at = text.find('\\'); at != std::string_view::npos; at = text.find('\\', at)) {
        // Escapes belong inside strings, and a backslash anywhere else fails the parse anyway,
        // so every backslash starts one.
        const auto unit = escape_at(text, at);
        if (!unit || *unit < 0xD800 || *unit > 0xDFFF) {
            // Steps over the backslash and the character it escapes. In an escaped backslash
            // followed by ud800, the second backslash is therefore not taken for the start of an
            // escape.
            at += 2;
            continue;
        }
        // Only a high half can begin a pair. A low half reached here has no partner before it and
        // goes straight to the replacement.
        if (*unit <= 0xDBFF) {
            const auto next = escape_at(text, at + 6);
            if (next && *next >= 0xDC00 && *next <= 0xDFFF) {
                at += 12;  // a pair
                continue;
            }
        }
        if (!mended) mended.emplace();
        mended->append(text.substr(copied, at - copied));
        mended->append("\\ufffd");
        at += 6;
        copied = at;
    }
    if (mended) mended->append(text.substr(copied));
    return mended;
}

// Fills the markers in the script and returns it. In the page it does nothing unless the location
// is the application's own and the message channel exists. Byte arrays among named arguments are
// uploaded first, in pieces and in order, and the message then carries their tokens under
// "staged". A buffer passed in place of the arguments travels as a list of numbers under "bytes".
// A listener is registered only after the shell has accepted the listen call.
std::string page_bridge_script(std::string_view key, bool global_page_api) {
    // Plain ES2017 so it runs before and apart from the page's own build. Everything the call
    // path relies on is taken at document start, before any page script could replace it.
    std::string script = R"JS((function () {
  "use strict";
  if (location.protocol !== "app:" || location.hostname !== "localhost") return;
  var handlers = window.webkit && window.webkit.messageHandlers;
  var channel = handlers && handlers[@HANDLER@];
  if (!channel) return;
  var key = @KEY@;
  var limit = @LIMIT@;
  var post = channel.postMessage.bind(channel);
  var stringify = JSON.stringify, parse = JSON.parse, slice = Array.prototype.slice;
  var Box = Promise, ByteArray = Uint8Array, Buffer = ArrayBuffer, isView = ArrayBuffer.isView;
  var own = Object.prototype.hasOwnProperty, isArray = Array.isArray;

  var defineProperty = Object.defineProperty, all = Box.all.bind(Box);
  var fetchPage = window.fetch.bind(window), textOf = Response.prototype.text;
  var subarray = ByteArray.prototype.subarray, min = Math.min;
  var uploadAddress = @UPLOAD@, keyHeader = @KEY_HEADER@, pieceSize = @PIECE@;

  // An own data property, whatever the name: an assignment could reach a setter a page script
  // put on Object.prototype, and "__proto__" would set the prototype instead.
  function put(object, name, value) {
    defineProperty(object, name, { value: value, enumerable: true, writable: true, configurable: true });
  }

  function describe(error) {
    return typeof error === "string" ? error : String(error && error.message ? error.message : error);
  }

  // Arguments that are byte arrays do not travel in the message: WebKit converts a message
  // value by value on the shell's main thread (a typed array becomes an object with a property
  // per byte), which takes seconds for a large file. Answers the other arguments and fills
  // `names` and `arrays`; nothing here holds the key, since page scripts may have replaced
  // what it calls.
  function separateBytes(args, names, arrays) {
    if (!args || typeof args !== "object" || isArray(args) || args instanceof Buffer || isView(args)) return args;
    var rest = {};
    for (var name in args) {
      if (!own.call(args, name)) continue;
      var value = args[name];
      if (value instanceof Buffer) value = new ByteArray(value);
      else if (!(value instanceof ByteArray)) {
        put(rest, name, value);
        continue;
      }
      names[names.length] = name;
      arrays[arrays.length] = value;
    }
    return names.length ? rest : args;
  }

  // One request to the shell's upload address; answers the text of a 200 answer, or fails
  // with the shell's refusal.
  function uploadRequest(query, body) {
    var headers = {}, init = {};
    put(headers, keyHeader, key);
    put(init, "method", "POST");
    put(init, "headers", headers);
    put(init, "cache", "no-store");
    if (body) put(init, "body", body);
    return fetchPage(uploadAddress + query, init).then(function (response) {
      return textOf.call(response).then(function (text) {
        if (response.status !== 200) throw text;
        return text;
      });
    });
  }

  // Uploads one byte array to the application's own scheme, piece by piece and in order, off
  // the message path; answers the token the shell keeps it under until the call.
  function upload(bytes) {
    return uploadRequest("size=" + bytes.length).then(function (token) {
      function from(at) {
        if (at >= bytes.length) return token;
        var end = min(at + pieceSize, bytes.length);
        return uploadRequest("token=" + token + "&at=" + at, subarray.call(bytes, at, end)).then(function () {
          return from(end);
        });
      }
      return from(0);
    });
  }

  function send(message, resolve, reject) {
    var text = stringify(message);
    // The shell refuses it unread; refused here, it never has to cross to the shell at all.
    if (text.length > limit) return reject(@OVERSIZED@);
    post(text).then(function (text) {
      var reply = parse(text);
      if (reply.ok) resolve(reply.value);
      else reject(reply.value);
    }, function (error) {
      reject(describe(error));
    });
  }

  function invoke(cmd, args) {
    return new Box(function (resolve, reject) {
      // Built as literals: an assignment could reach a setter a page script put on Object.prototype.
      if (args instanceof Buffer) return send({ cmd: cmd, key: key, bytes: slice.call(new ByteArray(args)) }, resolve, reject);
      if (isView(args))
        return send({ cmd: cmd, key: key, bytes: slice.call(new ByteArray(args.buffer, args.byteOffset, args.byteLength)) },
                    resolve, reject);
      var names = [], arrays = [];
      var rest = args === undefined ? {} : separateBytes(args, names, arrays);
      if (!names.length) return send({ cmd: cmd, key: key, args: rest }, resolve, reject);
      var uploads = [];
      for (var i = 0; i < arrays.length; i++) uploads[i] = upload(arrays[i]);
      all(uploads).then(function (tokens) {
        var staged = {};
        for (var i = 0; i < names.length; i++) put(staged, names[i], tokens[i]);
        send({ cmd: cmd, key: key, args: rest, staged: staged }, resolve, reject);
      }, function (error) {
        reject(describe(error));
      });
    });
  }

  var listeners = new Map();
  var nextId = 1;
  function listen(event, handler) {
    var id = nextId++;
    return invoke("event:listen", { event: event, handler: id }).then(function () {
      if (!listeners.has(event)) listeners.set(event, new Map());
      listeners.get(event).set(id, handler);
      return function unlisten() {
        var forEvent = listeners.get(event);
        if (forEvent && forEvent.delete(id))
          invoke("event:unlisten", { event: event, eventId: id }).catch(function () {});
      };
    });
  }
  function emit(event, payload) {
    return invoke("event:emit", { event: event, payload: payload }).then(function () {});
  }
  function deliver(event, payload) {
    var forEvent = listeners.get(event);
    if (!forEvent) return;
    forEvent.forEach(function (handler, id) {
      try { handler({ event: event, id: id, payload: payload }); }
      catch (error) { console.error(error); }
    });
  }

  function define(name, value) {
    try {
      Object.defineProperty(window, name, { value: Object.freeze(value), enumerable: false, writable: false, configurable: false });
    } catch (error) {}
  }
  var internals = { invoke: invoke };
  Object.defineProperty(internals, "deliver", { value: deliver });
  define("__MARLIX_SHELL_INTERNALS__", internals);
  if (@GLOBAL@) define("__MARLIX_SHELL__", { invoke: invoke, event: Object.freeze({ listen: listen, emit: emit }) });
})();
)JS";
    // Replaces the first occurrence only, so each marker must appear exactly once in the script. A
    // marker that is absent makes replace throw out_of_range.
    auto replace = [&](std::string_view marker, const std::string& value) {
        script.replace(script.find(marker), marker.size(), value);
    };
    // Texts go in as quoted and escaped literals, while numbers and booleans are inserted bare.
    replace("@HANDLER@", script_literal(std::string(page_bridge_handler)));
    replace("@KEY@", script_literal(std::string(key)));
    replace("@GLOBAL@", global_page_api ? "true" : "false");
    replace("@LIMIT@", std::to_string(page_message_limit));
    replace("@OVERSIZED@", script_literal(oversized_message_refusal()));
    // The question mark is part of the address, so the script only appends its query.
    replace("@UPLOAD@", script_literal(std::string(app_origin) + std::string(page_upload_path) + "?"));
    replace("@PIECE@", std::to_string(page_upload_chunk));
    replace("@KEY_HEADER@", script_literal(std::string(page_upload_key_header)));
    return script;
}

// The label must be in the same list that acl_refusal consults. An isolated window gets no bridge
// even when it is listed.
bool window_has_page_bridge(const Context& context, const WindowConfig& config) {
    const auto& windows = context.capability.windows;
    return !config.isolated && std::find(windows.begin(), windows.end(), config.label) != windows.end();
}

// An address that does not parse is not an application page, and neither is one with a user name
// or password in it.
bool is_app_page(std::string_view address) {
    auto parsed = url::parse(address);
    return parsed && parsed->scheme() == "app" && parsed->host() == "localhost" &&
           parsed->username().empty() && parsed->password().empty();
}

// Returns nothing when the call may go ahead. Window, page and command must all pass.
std::optional<std::string> acl_refusal(const ResolvedCapability& capability, const std::string& command,
                                       const MessageSource& source) {
    const auto& windows = capability.windows;
    bool window = std::find(windows.begin(), windows.end(), source.window_label) != windows.end();
    // The page's address matters only when the capability is limited to local pages.
    bool page = !capability.local || is_app_page(source.page_url);
    // A denial wins: a command in both sets is refused, and one in neither set is refused as well.
    bool allowed = capability.allowed.count(command) && !capability.denied.count(command);
    if (window && page && allowed) return std::nullopt;
    // The text is the same whichever test failed.
    return "Command " + command + " not allowed by ACL";
}

// Runs one call from raw text to answer. Each early return rejects with its own text, and the
// resolver ignores any answer after the first.
void handle_page_message(App& app, const MessageSource& source, std::string_view text,
                         InvokeResolver resolver) {
    auto decoded = decode_message(text, source.window_label);
    if (auto* refusal = std::get_if<std::string>(&decoded)) return resolver.reject(*refusal);
    // Refers into decoded, which therefore has to stay in scope until the call has been handed on.
    auto& call = std::get<PageCall>(decoded);
    // Only a holder of the key may take uploads out: a call without it leaves them waiting.
    if (!same_token(call.key, invoke_key())) return resolver.reject("invalid invoke key");
    // This comes before the permission check, so a call that is then refused has still used up its
    // uploads.
    if (auto refusal = take_staged_arguments(call, source)) return resolver.reject(*refusal);
    if (auto refusal = acl_refusal(app.context().capability, call.request.command, source))
        return resolver.reject(*refusal);

    // Copied because the request is moved into the dispatcher, while the name is still needed for
    // the last refusal.
    const std::string command = call.request.command;
    try {
        // Event commands are answered here and do not reach the dispatcher, so an application
        // cannot override them.
        if (is_event_command(command)) return serve_event_command(app, call.request, resolver);
        const auto& dispatcher = app.invoke_handler();
        // The dispatcher gets a copy of the resolver and may answer later from another thread.
        // True means it took the call; false or an empty dispatcher leads to the "not found" text.
        if (dispatcher && dispatcher(app, std::move(call.request), resolver)) return;
    } catch (const ArgumentError& e) {
        return resolver.reject(e.what());
    } catch (const std::exception& e) {
        // A fault in a handler must not unwind into the web view's signal emission.
        return resolver.reject(e.what());
    }
    resolver.reject("Command " + command + " not found");
}

// The page's send function reads exactly these two members. Invalid UTF-8 in a command's result is
// replaced, so encoding it does not throw and the promise still settles.
std::string encode_reply(bool ok, const nlohmann::json& value) {
    return nlohmann::json{{"ok", ok}, {"value", value}}.dump(-1, ' ', false,
                                                             nlohmann::json::error_handler_t::replace);
}

// The script checks for the bridge before calling it, so it does nothing in a page without one.
// Name and payload are inserted as literals and cannot break out of the call.
std::string event_delivery_script(const std::string& event, const nlohmann::json& payload) {
    return "(function (bridge) { if (bridge && bridge.deliver) bridge.deliver(" + script_literal(event) +
           ", " + script_literal(payload) + "); })(window.__MARLIX_SHELL_INTERNALS__);";
}

}  // namespace framework
