#pragma once
// The page bridge, apart from the web view: the script a page gets, the message it posts, the
// permission layer every call passes, the framework's own event commands, and the reply and
// event texts sent back. Backends only carry messages and replies between this and the page.
//
// The page posts the JSON text {"cmd": name, "args": {...}, "key": invoke key}, or with
// "bytes": [..] instead of "args" for a raw bytes payload. Arguments that are byte arrays
// (an ArrayBuffer or Uint8Array) do not go into the message: the script uploads each one first
// (staged_bytes.h) and the message's "staged" names the token each argument's bytes wait under,
// {"args": {...}, "staged": {argument: token}}; they reach the command as JSON binary values,
// which the argument reader takes as byte arrays. The answer reaches the page as the
// JSON text {"ok": bool, "value": result or error text}; the page's promise resolves with the
// value or rejects with the error text itself.
//
// Page interface (`window.__MARLIX_SHELL__`, present when the global page API is on):
//   invoke(cmd, args = {})    -> Promise of the result; rejects with the error text
//   event.listen(name, fn)    -> Promise of an unlisten function; fn gets {event, id, payload}
//   event.emit(name, payload) -> Promise, settled once the event was handed on
// `window.__MARLIX_SHELL_INTERNALS__.invoke` is the same call and is always present.
#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "framework/bridge/invoke.h"
#include "framework/bridge/permissions.h"
#include "framework/context.h"
#include "framework/desktop/window.h"

namespace framework {

class App;

/// The per-process invoke key: 16 bytes from the operating system's random source, as 32
/// lower-case hex digits. The same value for the life of the process.
const std::string& invoke_key();

/// The largest message text the bridge reads, in bytes. Calls with JSON arguments are far
/// smaller; the limit bounds the memory and time one message can cost the shell, and a
/// larger one is refused before it is parsed.
inline constexpr std::size_t page_message_limit = 64 * 1024 * 1024;

/// The refusal of a message above `page_message_limit`.
std::string oversized_message_refusal();

/// The JSON text with every escaped lone surrogate (a \uD800-\uDFFF escape that is not half
/// of a pair) turned into an escaped U+FFFD, or nothing when it holds none. JSON.stringify
/// writes such escapes for text that is not well-formed UTF-16; UTF-8 cannot carry them.
std::optional<std::string> mend_lone_surrogates(std::string_view text);

/// The name of the script message handler the bridge posts to.
inline constexpr std::string_view page_bridge_handler = "marlixShell";

/// The document-start script of a window with the bridge. The key lives only inside the
/// script's closure. The interfaces are defined only on the application's own pages.
std::string page_bridge_script(std::string_view key, bool global_page_api);

/// Whether a window gets the bridge: only windows that are not isolated and that the
/// capability names, since no other window's page may call anything.
bool window_has_page_bridge(const Context& context, const WindowConfig& config);

/// Where a message comes from, as the backend knows it (never as the page claims it).
struct MessageSource {
    std::string window_label;
    /// The address of the page in the window's top frame.
    std::string page_url;
};

/// True for pages the application serves itself: scheme "app", host "localhost".
bool is_app_page(std::string_view url);

/// The permission layer: nothing when `capability` admits `command` from `source`, else the
/// refusal text "Command <name> not allowed by ACL".
std::optional<std::string> acl_refusal(const ResolvedCapability& capability, const std::string& command,
                                       const MessageSource& source);

/// Handles one message the bridge script posted (`text` is its JSON text). A message above the
/// size limit, or nesting deeper than 256 levels, is refused; text that is not well-formed
/// UTF-16 is carried with U+FFFD in its place. A message without
/// this process's key, or that the permission layer refuses, is answered with a refusal and
/// reaches nothing else. The framework serves "event:listen", "event:unlisten" and
/// "event:emit" itself; every other admitted call goes to the application's dispatcher, and
/// one it does not take is refused with "Command <name> not found". `resolver` answers once.
/// The uploads a call names are taken out of `staged_bytes()` once its key is checked, whether
/// the call goes on or not. Main thread.
void handle_page_message(App& app, const MessageSource& source, std::string_view text,
                         InvokeResolver resolver);

/// The reply text the bridge script reads.
std::string encode_reply(bool ok, const nlohmann::json& value);

/// The script that hands an event to the page's listeners of `event`.
std::string event_delivery_script(const std::string& event, const nlohmann::json& payload);

}  // namespace framework
