#include "framework/bridge/page_bridge.h"

#include <sys/random.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <variant>

#include "framework/app.h"
#include "framework/bridge/command_args.h"
#include "framework/bridge/core_permissions.h"
#include "framework/url/url.h"

namespace framework {
namespace {

// Deeper JSON than any real call holds; replies and event payloads are written back out
// recursively, so a page must not be able to exhaust the main thread's stack with nesting.
constexpr int max_message_depth = 256;

std::string random_key() {
    unsigned char bytes[16];
    size_t filled = 0;
    while (filled < sizeof bytes) {
        ssize_t n = getrandom(bytes + filled, sizeof bytes - filled, 0);
        if (n < 0) {
            if (errno == EINTR) continue;
            panic(std::string("cannot read the invoke key from the system's random source: ") +
                  std::strerror(errno));
        }
        filled += static_cast<size_t>(n);
    }
    static constexpr char digits[] = "0123456789abcdef";
    std::string hex;
    for (unsigned char b : bytes) {
        hex += digits[b >> 4];
        hex += digits[b & 15];
    }
    return hex;
}

// Takes the same time wherever the first difference is.
bool same_key(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    unsigned char diff = 0;
    for (size_t i = 0; i < a.size(); ++i) diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}

// A JSON text safe to place inside a script: ASCII only, so no line separators or invalid
// UTF-8 reach the script source.
std::string script_literal(const nlohmann::json& value) {
    return value.dump(-1, ' ', true, nlohmann::json::error_handler_t::replace);
}

struct PageCall {
    std::string key;
    InvokeRequest request;
};

// Either the call or the text to refuse it with.
std::variant<PageCall, std::string> decode_message(std::string_view text, const std::string& window_label) {
    bool too_deep = false;
    auto message = nlohmann::json::parse(
        text,
        [&](int depth, nlohmann::json::parse_event_t, nlohmann::json&) {
            if (depth > max_message_depth) too_deep = true;
            return !too_deep;
        },
        false);
    if (too_deep) return std::string("the call's arguments nest too deeply");
    if (message.is_discarded()) return std::string("the call's arguments are not valid JSON");
    if (!message.is_object()) return std::string("invalid call message");
    auto key = message.find("key");
    auto cmd = message.find("cmd");
    if (key == message.end() || !key->is_string()) return std::string("invalid invoke key");
    if (cmd == message.end() || !cmd->is_string()) return std::string("invalid call message");
    PageCall call{key->get<std::string>(), {cmd->get<std::string>(), nlohmann::json::object(), window_label}};
    if (auto bytes = message.find("bytes"); bytes != message.end()) {
        call.request.bytes_payload = true;
        try {
            call.request.bytes = CommandArgs(call.request.command, message).bytes("bytes");
        } catch (const ArgumentError&) {
            return std::string("invalid call message");
        }
    } else if (auto args = message.find("args"); args != message.end()) {
        call.request.args = std::move(*args);
    }
    return call;
}

void serve_event_command(App& app, const InvokeRequest& request, const InvokeResolver& resolver) {
    CommandArgs args(request);
    if (request.command == event_listen_command) {
        args.string("event");
        resolver.resolve(args.integer("handler"));
    } else if (request.command == event_unlisten_command) {
        args.string("event");
        args.integer("eventId");
        resolver.resolve(nullptr);
    } else {
        auto event = args.string("event");
        const auto* payload = args.optional("payload");
        nlohmann::json value = payload ? *payload : nlohmann::json();
        for (const auto& window : app.windows()) window->emit(event, value);
        resolver.resolve(nullptr);
    }
}

bool is_event_command(const std::string& command) {
    return command == event_listen_command || command == event_unlisten_command ||
           command == event_emit_command;
}

}  // namespace

const std::string& invoke_key() {
    static const std::string key = random_key();
    return key;
}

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
  var post = channel.postMessage.bind(channel);
  var stringify = JSON.stringify, parse = JSON.parse, slice = Array.prototype.slice;
  var Box = Promise, ByteArray = Uint8Array, Buffer = ArrayBuffer, isView = ArrayBuffer.isView;

  function invoke(cmd, args) {
    return new Box(function (resolve, reject) {
      var message = { cmd: cmd, key: key };
      if (args instanceof Buffer) message.bytes = slice.call(new ByteArray(args));
      else if (isView(args)) message.bytes = slice.call(new ByteArray(args.buffer, args.byteOffset, args.byteLength));
      else message.args = args === undefined ? {} : args;
      post(stringify(message)).then(function (text) {
        var reply = parse(text);
        if (reply.ok) resolve(reply.value);
        else reject(reply.value);
      }, function (error) {
        reject(String(error && error.message ? error.message : error));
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
    auto replace = [&](std::string_view marker, const std::string& value) {
        script.replace(script.find(marker), marker.size(), value);
    };
    replace("@HANDLER@", script_literal(std::string(page_bridge_handler)));
    replace("@KEY@", script_literal(std::string(key)));
    replace("@GLOBAL@", global_page_api ? "true" : "false");
    return script;
}

bool window_has_page_bridge(const Context& context, const WindowConfig& config) {
    const auto& windows = context.capability.windows;
    return !config.isolated && std::find(windows.begin(), windows.end(), config.label) != windows.end();
}

bool is_app_page(std::string_view address) {
    auto parsed = url::parse(address);
    return parsed && parsed->scheme() == "app" && parsed->host() == "localhost" &&
           parsed->username().empty() && parsed->password().empty();
}

std::optional<std::string> acl_refusal(const ResolvedCapability& capability, const std::string& command,
                                       const MessageSource& source) {
    const auto& windows = capability.windows;
    bool window = std::find(windows.begin(), windows.end(), source.window_label) != windows.end();
    bool page = !capability.local || is_app_page(source.page_url);
    bool allowed = capability.allowed.count(command) && !capability.denied.count(command);
    if (window && page && allowed) return std::nullopt;
    return "Command " + command + " not allowed by ACL";
}

void handle_page_message(App& app, const MessageSource& source, std::string_view text,
                         InvokeResolver resolver) {
    auto decoded = decode_message(text, source.window_label);
    if (auto* refusal = std::get_if<std::string>(&decoded)) return resolver.reject(*refusal);
    auto& call = std::get<PageCall>(decoded);
    if (!same_key(call.key, invoke_key())) return resolver.reject("invalid invoke key");
    if (auto refusal = acl_refusal(app.context().capability, call.request.command, source))
        return resolver.reject(*refusal);

    const std::string command = call.request.command;
    try {
        if (is_event_command(command)) return serve_event_command(app, call.request, resolver);
        const auto& dispatcher = app.invoke_handler();
        if (dispatcher && dispatcher(app, std::move(call.request), resolver)) return;
    } catch (const ArgumentError& e) {
        return resolver.reject(e.what());
    } catch (const std::exception& e) {
        // A fault in a handler must not unwind into the web view's signal emission.
        return resolver.reject(e.what());
    }
    resolver.reject("Command " + command + " not found");
}

std::string encode_reply(bool ok, const nlohmann::json& value) {
    return nlohmann::json{{"ok", ok}, {"value", value}}.dump(-1, ' ', false,
                                                             nlohmann::json::error_handler_t::replace);
}

std::string event_delivery_script(const std::string& event, const nlohmann::json& payload) {
    return "(function (bridge) { if (bridge && bridge.deliver) bridge.deliver(" + script_literal(event) +
           ", " + script_literal(payload) + "); })(window.__MARLIX_SHELL_INTERNALS__);";
}

}  // namespace framework
