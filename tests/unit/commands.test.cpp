// The page's calls: admission by key, window, page and permission set; the dispatcher's exact
// name matching; argument errors; and the four commands that answer at once.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <algorithm>
#include <functional>

#include "command_app.h"
#include "framework/bridge/command_args.h"
#include "framework/bridge/core_permissions.h"
#include "framework/bridge/staged_bytes.h"
#include "shell/text.h"

namespace {

using command_test::CommandApp;
using nlohmann::json;

// The result grows by whole units, so the count is in units and not bytes: a two-byte character
// repeated 300 times gives 600 bytes. A count of zero or less gives an empty string.
std::string repeat(const std::string& unit, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += unit;
    return out;
}

// Matches a whole log entry, not part of one. It tells that a request is somewhere in the log, not
// when it was made, so a test that expects none has to ask before it provokes one.
bool requested_attention(const framework::testing::TestWindow& w) {
    const auto& log = w.log();
    return std::find(log.begin(), log.end(), "request_user_attention") != log.end();
}

// A dispatcher that only counts what reaches it.
struct Counting {
    // Held through a shared pointer so that the handler, which is moved into the application, and
    // the test count in the same integer. A plain int would be copied into the handler and the
    // test would go on reading 0.
    std::shared_ptr<int> calls = std::make_shared<int>(0);
    framework::InvokeHandler handler() const {
        // The capture copies the pointer, so the counter lives as long as the handler does,
        // whatever happens to the Counting object.
        return [calls = calls](framework::App&, framework::InvokeRequest, framework::InvokeResolver r) {
            ++*calls;
            r.resolve("reached");
            // True means the call was taken. The shell's dispatcher returns false for a name it
            // doesn't know, and the page is then told the command was not found.
            return true;
        };
    }
};

// The names differ from real commands by case, a blank, a hyphen or a plugin prefix, or are empty.
// The refusal quotes the name exactly as it was sent, with blanks kept, so nothing may trim or
// fold it on the way.
TEST_F(CommandApp, NamesThatAreNotExactlyOneOfTheSixAreRefusedByThePermissionLayer) {
    for (const char* name : {"Notify", "notify ", " notify", "open-external", "APP_INFO", "sign-in",
                             "plugin:notification|notify", "plugin:opener|open_url", "plugin:dialog|save",
                             "window:create", "", "nothing"}) {
        // Title, body and url are all supplied, so a name wrongly taken for notify or
        // open_external would go through and show up in the records checked below, instead of
        // failing on a missing argument.
        const auto& a = answered(call(name, {{"title", "t"}, {"body", "b"}, {"url", "https://a.example/"}}));
        EXPECT_FALSE(a.ok()) << name;
        EXPECT_EQ(a.value(), std::string("Command ") + name + " not allowed by ACL");
    }
    EXPECT_TRUE(record->notifications.shown().empty());
    EXPECT_TRUE(record->opener.opened.empty());
}

// Calls the dispatcher directly, past the permission layer, which would refuse these names first
// and hide how the dispatcher compares them. It has to hand back false for a name that merely
// starts like a command or differs in case.
TEST_F(CommandApp, TheDispatcherTakesOnlyTheSixNamesByteForByte) {
    framework::InvokeResolver ignore([](bool, json) {});
    for (const char* name : {"notify\n", "App_ready", "open_external2", "save-file"})
        EXPECT_FALSE(shell::invoke_handler(*app, {name, json::object(), "main"}, ignore)) << name;
}

TEST_F(CommandApp, AnAdmittedCallTheDispatcherLeavesIsNotFound) {
    // Admits a command that the shell's dispatcher has no entry for, the one way to get a call
    // past the permission layer and still have nobody take it. The error text then differs: "not
    // found" and not "not allowed by ACL".
    framework::ResolvedCapability capability{"test", {"main"}, true, {"export_everything"}, {}};
    // SetUp has already built an application; this replaces both it and the record. Anything taken
    // from the record or from a window before this line would belong to the old application.
    start(shell::invoke_handler, capability);
    const auto& a = answered(call("export_everything"));
    EXPECT_FALSE(a.ok());
    EXPECT_EQ(a.value(), "Command export_everything not found");
}

// Each call carries the right key, since call() adds it, so the window label and the page address
// are all that can cause the refusal. Both must fit: the sign-in window showing the main page is
// refused, and so is the main window showing a remote one.
TEST_F(CommandApp, CallsFromOutsideTheMainWindowsOwnPageNeverReachTheDispatcher) {
    Counting counting;
    start(counting.handler());
    struct Case {
        framework::MessageSource source;
        const char* why;
    } cases[] = {
        {{"signin", command_test::app_page}, "the sign-in window"},
        {{"signin", "https://id.marlix.uk/authorize"}, "the sign-in window's own page"},
        {{"other", command_test::app_page}, "an unknown window"},
        {{"main", "https://evil.example/index.html"}, "a remote page in the main window"},
        {{"main", "app://localhost.evil.example/index.html"}, "a look-alike host"},
        {{"main", "app://localhost:8080/index.html"}, "another port"},
        {{"main", "about:blank"}, "a blank page"},
        {{"main", ""}, "no page at all"},
    };
    for (const auto& c : cases) {
        // Every source is tried with the six commands and one framework event command, 8 times 7
        // or 56 calls, so that no command is admitted by a path of its own.
        for (const char* command :
             {"notify", "sign_in", "app_info", "save_file", "app_ready", "open_external", "event:listen"}) {
            const auto& a = answered(call(command, {{"title", "t"}, {"body", "b"}}, c.source));
            EXPECT_FALSE(a.ok()) << c.why;
            EXPECT_EQ(a.value(), std::string("Command ") + command + " not allowed by ACL") << c.why;
        }
    }
    // Read before the next line, whose call does reach the dispatcher and would raise the count to
    // 1. That last call shows the counting handler was connected all along, so the zero means
    // something.
    EXPECT_EQ(*counting.calls, 0);
    EXPECT_EQ(answered(call("app_info")).value(), "reached");
}

TEST_F(CommandApp, ACallWithoutTheProcesssKeyIsRefusedBeforeAnythingElse) {
    Counting counting;
    start(counting.handler());
    std::string key = framework::invoke_key();
    std::string other = key;
    // Changes one character and keeps the length, so that only a comparison of the content can
    // tell the keys apart. A key starting with "a" gets "b" and any other gets "a", which
    // guarantees a difference.
    other[0] = other[0] == 'a' ? 'b' : 'a';
    // In order: no key, a key of the right length with one character changed, one that is a
    // character short, a number, and empty text. All get the same answer, so the reply doesn't
    // tell which part was wrong.
    for (const json& message :
         {json{{"cmd", "app_info"}, {"args", json::object()}}, json{{"cmd", "app_info"}, {"key", other}},
          json{{"cmd", "app_info"}, {"key", key.substr(1)}}, json{{"cmd", "app_info"}, {"key", 7}},
          json{{"cmd", "app_info"}, {"key", ""}}}) {
        const auto& a = answered(post(message));
        EXPECT_FALSE(a.ok());
        EXPECT_EQ(a.value(), "invalid invoke key") << message.dump();
    }
    EXPECT_EQ(*counting.calls, 0);
}

TEST(InvokeKey, IsSixteenRandomBytesInHexAndStaysTheSame) {
    const auto& key = framework::invoke_key();
    // Two hex digits for each byte: 16 bytes give 32 characters.
    EXPECT_EQ(key.size(), 32u);
    // isxdigit accepts capitals too, so they are ruled out separately; the key must be lower-case
    // hex.
    EXPECT_TRUE(
        std::all_of(key.begin(), key.end(), [](char c) { return std::isxdigit(c) && !std::isupper(c); }));
    EXPECT_EQ(key, framework::invoke_key());
    // The page gets it only inside the script's closure, never as a global of its own.
    auto script = framework::page_bridge_script(key, true);
    EXPECT_NE(script.find("var key = \"" + key + "\";"), std::string::npos);
    EXPECT_EQ(script.find("window." + key), std::string::npos);
}

// The label alone doesn't decide it: a window labelled "main" that is marked isolated gets no
// bridge either.
TEST(PageBridgeWindows, OnlyWindowsThePermissionSetNamesGetTheBridge) {
    auto context = context::create_context({});
    framework::WindowConfig main{.label = "main"};
    framework::WindowConfig signin{.label = "signin"};
    framework::WindowConfig isolated_main{.label = "main", .isolated = true};
    EXPECT_TRUE(framework::window_has_page_bridge(context, main));
    EXPECT_FALSE(framework::window_has_page_bridge(context, signin));
    EXPECT_FALSE(framework::window_has_page_bridge(context, isolated_main));
}

// Covers empty text, text that isn't JSON, JSON that isn't an object, an object without a command,
// and a command that isn't text.
TEST_F(CommandApp, MalformedMessagesAreRefusedWithoutReachingAnything) {
    Counting counting;
    start(counting.handler());
    for (const char* text : {"", "not json", "[]", "{\"key\": 1}", "{\"cmd\": 5}"}) {
        auto answer = std::make_shared<command_test::Answer>();
        framework::handle_page_message(
            *app, {"main", command_test::app_page}, text,
            framework::InvokeResolver([answer](bool ok, json v) { answer->set(ok, v); }));
        // Nothing drains the main thread's queue between the post and this check, so the refusal
        // has to be given inside handle_page_message itself. An answer that came later from a task
        // would fail here.
        ASSERT_TRUE(answer->ready()) << text;
        EXPECT_FALSE(answer->ok()) << text;
    }
    // Nesting deeper than any call holds would make writing the reply recurse without bound.
    std::string deep = "{\"cmd\":\"event:emit\",\"key\":\"" + framework::invoke_key() +
                       "\",\"args\":{\"event\":\"x\",\"payload\":" + repeat("[", 100000) +
                       repeat("]", 100000) + "}}";
    auto answer = std::make_shared<command_test::Answer>();
    framework::handle_page_message(
        *app, {"main", command_test::app_page}, deep,
        framework::InvokeResolver([answer](bool ok, json v) { answer->set(ok, v); }));
    // This message has a valid key and command, so depth is the only ground for refusing it.
    // Reading the value without waiting again relies on an immediate answer; without one, value()
    // throws.
    EXPECT_EQ(answer->value(), "the call's arguments nest too deeply");
    EXPECT_EQ(*counting.calls, 0);
    // The message was an event:emit, so had it been carried out, the event would be listed here.
    EXPECT_TRUE(main().emitted.empty());
}

// A call that names uploaded bytes ({"staged": {argument: token}}) posted as the page posts it.
json staged_call(json args, json staged, std::string key = framework::invoke_key()) {
    // Uploaded arguments travel beside "args" under "staged", each as an argument name with its
    // token. The key is a parameter so that a test can send a wrong one.
    return {{"cmd", "save_file"},
            {"key", std::move(key)},
            {"args", std::move(args)},
            {"staged", std::move(staged)}};
}

TEST_F(CommandApp, UploadedBytesMustBeNamedByAStagedTokenOfTheCallingWindow) {
    Counting counting;
    start(counting.handler());
    auto& uploads = framework::staged_bytes();
    struct Case {
        const char* what;
        // A function and not a ready message, so that each upload is made just before its own call
        // is posted. Uploads made while the table is built would all be waiting at once.
        std::function<json()> message;  // stages what it needs
        const char* refusal;
    } cases[] = {
        {"a token nobody staged",
         [] {
             return staged_call({{"name", "a"}}, {{"bytes", std::string(32, 'a')}});
         },
         "the call's uploaded bytes are not waiting"},
        {"an upload still lacking bytes",
         [&] {
             // Opened for five bytes with none appended, so the token exists but the upload is
             // incomplete. It gets the same answer as an unknown token.
             return staged_call({{"name", "a"}}, {{"bytes", uploads.open("main", 5).value()}});
         },
         "the call's uploaded bytes are not waiting"},
        {"another window's upload",
         [&] {
             return staged_call({{"name", "a"}}, {{"bytes", command_test::upload("signin", {1})}});
         },
         "the call's uploaded bytes are not waiting"},
        {"a name the JSON holds too",
         [&] {
             return staged_call({{"bytes", {1}}}, {{"bytes", command_test::upload("main", {1})}});
         },
         "invalid call message"},
        {"a token that is no text",
         [] {
             return staged_call({{"name", "a"}}, {{"bytes", 5}});
         },
         "invalid call message"},
        {"names that are no object",
         [] {
             return staged_call({{"name", "a"}}, {std::string(32, 'b')});
         },
         "invalid call message"},
        {"arguments that are no object",
         [&] {
             // Braces around a single number make the array [1], which has no names under which
             // the uploaded bytes could be added.
             return staged_call({1}, {{"bytes", command_test::upload("main", {1})}});
         },
         "invalid call message"},
    };
    for (const auto& c : cases) {
        const auto& a = answered(post(c.message()));
        EXPECT_FALSE(a.ok()) << c.what;
        EXPECT_EQ(a.value(), c.refusal) << c.what;
    }
    EXPECT_EQ(*counting.calls, 0);
    // The main window's uploads were taken out by the calls that named them, refused or not;
    // only the sign-in window's is left, for its own window.
    EXPECT_EQ(uploads.waiting(), 1u);
    // The store is shared by the whole process and outlives this test's application. Passing a
    // time one full lifetime ahead makes the remaining upload count as expired; otherwise a later
    // test in the same process that expects nothing waiting would find it.
    uploads.drop_expired(framework::StagedBytes::Clock::now() + framework::staged_bytes_lifetime);
}

// The same token is posted three times: with a wrong key, with the right one, and again. The
// second call can succeed only if the first left the upload in place, and the third fails because
// the second took it.
TEST_F(CommandApp, UploadedBytesAreTakenOnceAndOnlyByACallWithTheKey) {
    Counting counting;
    start(counting.handler());
    auto& uploads = framework::staged_bytes();
    const std::string token = command_test::upload("main", {1, 2, 3});
    std::string wrong_key = framework::invoke_key();
    wrong_key[0] = wrong_key[0] == 'a' ? 'b' : 'a';
    // Without the key nothing is taken, so a guessed call cannot spoil the page's own.
    EXPECT_EQ(answered(post(staged_call({{"name", "a"}}, {{"bytes", token}}, wrong_key))).value(),
              "invalid invoke key");
    EXPECT_EQ(answered(post(staged_call({{"name", "a"}}, {{"bytes", token}}))).value(), "reached");
    EXPECT_EQ(answered(post(staged_call({{"name", "a"}}, {{"bytes", token}}))).value(),
              "the call's uploaded bytes are not waiting");
    EXPECT_EQ(*counting.calls, 1);
    EXPECT_EQ(uploads.waiting(), 0u);
}

// Runs on the shell's own dispatcher, since the argument errors come from reading the arguments of
// save_file and a counting handler reads none.
TEST_F(CommandApp, UploadedBytesKeepTheArgumentErrorsOfTheirCommand) {
    // The name is still read first, and a byte array where text belongs is a type error.
    auto& uploads = framework::staged_bytes();
    // Makes a one-byte upload for each name given and posts them as one save_file call. The answer
    // is returned as a copy, because value() refers into a temporary that ends with the statement.
    auto post_with_bytes = [&](json args, std::vector<std::string> names) {
        json staged = json::object();
        for (const auto& name : names) staged[name] = command_test::upload("main", {1});
        return answered(post(staged_call(std::move(args), std::move(staged)))).value();
    };
    EXPECT_EQ(post_with_bytes(json::object(), {"bytes"}),
              "invalid args `name` for command `save_file`: command save_file missing required key name");
    // Here "name" is itself an upload, so it is present but has the wrong type. The error is about
    // the name although the bytes are valid, which shows the order of reading.
    EXPECT_EQ(post_with_bytes(json::object(), {"name", "bytes"}),
              "invalid args `name` for command `save_file`: invalid type: byte array, expected a string");
    EXPECT_TRUE(record->dialog.shown().empty());
    // Calls that fail on their arguments still use up their uploads, so nothing is left waiting
    // after three uploads in two calls.
    EXPECT_EQ(uploads.waiting(), 0u);
}

// A call padded with blanks to `size` bytes: valid JSON whatever the size.
std::string app_info_call_of_size(std::size_t size) {
    std::string text = R"({"cmd":"app_info","args":{},"key":")" + framework::invoke_key() + "\"}";
    // The blanks go after the closing brace, where JSON allows them. A size below the length of
    // the call itself would cut the text short and leave invalid JSON.
    text.resize(size, ' ');
    return text;
}

// Tests both sides of the boundary: a message of exactly the limit is served, and the same call
// with one more blank is refused. The content is valid both times, so only the length can matter.
TEST_F(CommandApp, AMessageAboveTheSizeLimitIsRefusedUnread) {
    Counting counting;
    start(counting.handler());
    const auto& at_limit = answered(post_text(app_info_call_of_size(framework::page_message_limit)));
    EXPECT_TRUE(at_limit.ok()) << at_limit.value();
    const auto& over = answered(post_text(app_info_call_of_size(framework::page_message_limit + 1)));
    EXPECT_FALSE(over.ok());
    EXPECT_EQ(over.value(), framework::oversized_message_refusal());
    // The refusal names the limit in bytes, so a change to the constant has to show up in the text
    // as well.
    EXPECT_NE(over.value().get<std::string>().find(std::to_string(framework::page_message_limit) + " bytes"),
              std::string::npos);
    EXPECT_EQ(*counting.calls, 1);
}

// On Linux the value is in KiB. It is the highest resident size the process has ever reached and
// never goes down, so a difference between two readings shows only growth beyond the earlier peak.
long peak_kib() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

TEST_F(CommandApp, NestingStopsTheParseAtTheDepthLimit) {
    Counting counting;
    start(counting.handler());
    // The message object and "args" are two levels; the payload brings the rest.
    auto emit_nested = [](int levels) {
        // Two of the levels are the message object and "args", so 256 levels means 254 brackets in
        // the payload. The argument must be at least 2.
        return R"({"cmd":"event:emit","key":")" + framework::invoke_key() +
               R"(","args":{"event":"x","payload":)" + repeat("[", levels - 2) + repeat("]", levels - 2) +
               "}}";
    };
    // 256 levels is the deepest message accepted, and the next one, with 257, is refused.
    EXPECT_TRUE(answered(post_text(emit_nested(256))).ok());
    const auto& deeper = answered(post_text(emit_nested(257)));
    EXPECT_FALSE(deeper.ok());
    EXPECT_EQ(deeper.value(), "the call's arguments nest too deeply");

    // Thirty-two million open brackets: reading on past the limit would keep an entry for each.
    const std::string brackets = R"({"cmd":"event:emit","key":")" + framework::invoke_key() +
                                 R"(","args":{"event":"x","payload":)" + std::string(32'000'000, '[');
    // Taken after the text is built, so that its 32 million bytes already count in the first
    // reading and only the handling of the message is measured.
    const long before = peak_kib();
    const auto& refused = answered(post_text(brackets));
    EXPECT_EQ(refused.value(), "the call's arguments nest too deeply");
    // The bound of 32 MiB is about one byte for each bracket. Keeping even one 8-byte pointer per
    // bracket would take some 244 MiB, so a parser that reads on past the limit can't stay below
    // it.
    EXPECT_LT(peak_kib() - before, 32 * 1024) << "KiB more at the peak";
    // Holds for the accepted message too: event:emit is served before the dispatcher is asked.
    EXPECT_EQ(*counting.calls, 0);
}

TEST_F(CommandApp, ThePagesOwnEventSubscriptionAndEmitAreServedByTheFramework) {
    Counting counting;
    start(counting.handler());
    const auto& listen = answered(
        call(std::string(framework::event_listen_command), {{"event", "quick-note"}, {"handler", 4}}));
    EXPECT_TRUE(listen.ok());
    // The answer to a subscription is the handler number the page sent, and the page then passes
    // that number as eventId to end the subscription.
    EXPECT_EQ(listen.value(), 4);
    EXPECT_TRUE(answered(call(std::string(framework::event_unlisten_command),
                              {{"event", "quick-note"}, {"eventId", 4}}))
                    .ok());
    const auto& emit = answered(
        call(std::string(framework::event_emit_command), {{"event", "hello"}, {"payload", {{"a", 1}}}}));
    EXPECT_TRUE(emit.ok());
    // The event is recorded on the main window, the one that sent it, with its name first and its
    // payload unchanged.
    ASSERT_EQ(main().emitted.size(), 1u);
    EXPECT_EQ(main().emitted[0].first, "hello");
    EXPECT_EQ(main().emitted[0].second, (json{{"a", 1}}));
    const auto& bad = answered(call(std::string(framework::event_listen_command), {{"event", "quick-note"}}));
    EXPECT_EQ(bad.value(),
              "invalid args `handler` for command `event:listen`: command event:listen missing required key "
              "handler");
    EXPECT_EQ(*counting.calls, 0);
}

TEST_F(CommandApp, ArgumentErrorsNameTheKeyTheCommandAndTheReason) {
    // The error strings are compared whole, so any change of wording fails here. Arguments are
    // read in a fixed order and the first bad one is reported: notify without any arguments
    // complains about title, not body. For bytes, a whole number outside 0 to 255 is an invalid
    // value, while 1.5 or a nested array is an invalid type.
    struct Case {
        const char* command;
        json args;
        const char* error;
    } cases[] = {
        {"notify",
         {{"title", "t"}},
         "invalid args `body` for command `notify`: command notify missing required key body"},
        {"notify", json::object(),
         "invalid args `title` for command `notify`: command notify missing required key title"},
        {"notify",
         {{"title", 5}, {"body", "b"}},
         "invalid args `title` for command `notify`: invalid type: integer `5`, expected a string"},
        {"notify",
         {{"title", "t"}, {"body", nullptr}},
         "invalid args `body` for command `notify`: invalid type: null, expected a string"},
        {"notify",
         {{"title", {"t"}}, {"body", "b"}},
         "invalid args `title` for command `notify`: invalid type: sequence, expected a string"},
        {"notify", json::array({"t", "b"}),
         "invalid args `title` for command `notify`: command notify missing required key title"},
        {"open_external",
         {{"url", true}},
         "invalid args `url` for command `open_external`: invalid type: boolean `true`, expected a string"},
        {"open_external",
         {{"href", "https://a.example/"}},
         "invalid args `url` for command `open_external`: command open_external missing required key url"},
        {"sign_in",
         {{"url", {{"href", "x"}}}},
         "invalid args `url` for command `sign_in`: invalid type: map, expected a string"},
        {"save_file",
         {{"bytes", {1}}},
         "invalid args `name` for command `save_file`: command save_file missing required key name"},
        {"save_file",
         {{"name", "a.zip"}},
         "invalid args `bytes` for command `save_file`: command save_file missing required key bytes"},
        {"save_file",
         {{"name", "a.zip"}, {"bytes", {1, 256}}},
         "invalid args `bytes` for command `save_file`: invalid value: integer `256`, expected a byte from 0 "
         "to 255"},
        {"save_file",
         {{"name", "a.zip"}, {"bytes", {-1}}},
         "invalid args `bytes` for command `save_file`: invalid value: integer `-1`, expected a byte from 0 "
         "to 255"},
        {"save_file",
         {{"name", "a.zip"}, {"bytes", {1.5}}},
         "invalid args `bytes` for command `save_file`: invalid type: floating point `1.5`, expected a byte "
         "from 0 to 255"},
        {"save_file",
         {{"name", "a.zip"}, {"bytes", "AAEC"}},
         "invalid args `bytes` for command `save_file`: invalid type: string \"AAEC\", expected an array of "
         "bytes"},
        {"save_file",
         {{"name", "a.zip"}, {"bytes", {json::array({1})}}},
         "invalid args `bytes` for command `save_file`: invalid type: sequence, expected a byte from 0 to "
         "255"},
    };
    for (const auto& c : cases) {
        const auto& a = answered(call(c.command, c.args));
        EXPECT_FALSE(a.ok()) << c.error;
        EXPECT_EQ(a.value(), c.error);
    }
    // Nothing happened for any of them.
    EXPECT_TRUE(record->notifications.shown().empty());
    EXPECT_TRUE(record->opener.opened.empty());
    EXPECT_TRUE(record->dialog.shown().empty());
    // The sign_in case must fail before a window is created, so none with that label may exist.
    EXPECT_EQ(windows_labelled("signin"), 0u);
    EXPECT_FALSE(requested_attention(main()));
}

TEST_F(CommandApp, ABytesPayloadHasNoNamedArguments) {
    for (const char* command : {"notify", "save_file", "open_external", "sign_in"}) {
        // The message has "bytes" at the top level in place of "args", which makes the whole
        // payload raw bytes with no names to look up.
        const auto& a =
            answered(post({{"cmd", command}, {"bytes", {1, 2, 3}}, {"key", framework::invoke_key()}}));
        // This is the argument each command reads first, and so the one the error names.
        std::string key = std::string(command) == "notify"      ? "title"
                          : std::string(command) == "save_file" ? "name"
                                                                : "url";
        EXPECT_EQ(a.value(), "invalid args `" + key + "` for command `" + command + "`: command " + command +
                                 " expected a value for key " + key +
                                 " but the IPC call used a bytes payload");
    }
    // Commands without arguments do not read any.
    EXPECT_TRUE(
        answered(post({{"cmd", "app_ready"}, {"bytes", {1}}, {"key", framework::invoke_key()}})).ok());
}

// The limits are 120 code points for the title and 300 for the body. Counting bytes would go wrong
// here: 120 four-byte characters are 480 bytes and must stay whole, and 121 lose exactly one
// complete character.
TEST_F(CommandApp, NotifyCutsTitleAndBodyByCodePoints) {
    const std::string four_byte = "\xF0\x9F\x93\x9D";  // one code point, four bytes in UTF-8
    struct Case {
        std::string title, body, shown_title, shown_body;
    } cases[] = {
        {repeat("a", 121), "b", repeat("a", 120), "b"},
        {repeat(four_byte, 120), "b", repeat(four_byte, 120), "b"},
        {repeat(four_byte, 121), "b", repeat(four_byte, 120), "b"},
        {"t", repeat("\xC3\xA9", 300), "t", repeat("\xC3\xA9", 300)},
        {"t", repeat("x", 301), "t", repeat("x", 300)},
        {"", "", "", ""},
    };
    for (const auto& c : cases) {
        const auto& a = answered(call("notify", {{"title", c.title}, {"body", c.body}}));
        EXPECT_TRUE(a.ok());
        EXPECT_EQ(a.value(), nullptr);
        ASSERT_FALSE(record->notifications.shown().empty());
        EXPECT_EQ(record->notifications.shown().back().title, c.shown_title);
        EXPECT_EQ(record->notifications.shown().back().body, c.shown_body);
    }
    // One notification for each case, the one with empty title and body included.
    EXPECT_EQ(record->notifications.shown().size(), std::size(cases));
    EXPECT_EQ(shell::cut_code_points("", 0), "");
    EXPECT_EQ(shell::cut_code_points("ab", 0), "");
}

// Page text reaches the bridge as JSON.stringify writes it: a lone surrogate as an escape,
// which UTF-8 cannot carry, and NUL as \u0000, which ends a C string.
TEST_F(CommandApp, NotifyReplacesWhatANotificationCannotCarry) {
    // U+FFFD, the replacement character, in UTF-8.
    const std::string replacement = "\xEF\xBF\xBD";
    struct Case {
        const char* why;
        // The first string is JSON source, pasted between quotes as it stands, and the second is
        // the decoded text expected. An escape counts only if its backslash isn't itself escaped:
        // two backslashes before ud800 are a literal backslash and plain letters, while with three
        // the last one starts a real surrogate escape.
        std::string json, shown;
    } cases[] = {
        {"NUL inside", R"(A\u0000B)", "A" + replacement + "B"},
        {"a lone high surrogate", R"(x\ud800y)", "x" + replacement + "y"},
        {"a lone low surrogate", R"(\uDC00)", replacement},
        {"a high surrogate at the end", R"(x\ud83d)", "x" + replacement},
        {"two high surrogates", R"(\ud800\ud800)", replacement + replacement},
        {"a lone one before a pair", R"(\ud800\ud83d\ude00)", replacement + "\xF0\x9F\x98\x80"},
        {"a pair stays", R"(\ud83d\ude00)", "\xF0\x9F\x98\x80"},
        {"an escaped backslash before u", R"(\\ud800)", R"(\ud800)"},
        {"an escaped backslash, then a lone one", R"(\\\ud800)", "\\" + replacement},
    };
    // Builds the message as text because the escapes must arrive unprocessed; a JSON value
    // couldn't hold a lone surrogate to write out again.
    auto notify_text = [](const std::string& title_json, const std::string& body_json) {
        return R"({"cmd":"notify","key":")" + framework::invoke_key() + R"(","args":{"title":")" +
               title_json + R"(","body":")" + body_json + R"("}})";
    };
    for (const auto& c : cases) {
        const auto& a = answered(post_text(notify_text(c.json, c.json)));
        EXPECT_TRUE(a.ok()) << c.why << ": " << a.value();
        ASSERT_FALSE(record->notifications.shown().empty()) << c.why;
        EXPECT_EQ(record->notifications.shown().back().title, c.shown) << c.why;
        EXPECT_EQ(record->notifications.shown().back().body, c.shown) << c.why;
    }
    // One character for one: the cut still counts as before.
    EXPECT_TRUE(answered(post_text(notify_text(repeat(R"(\u0000)", 121), repeat(R"(\ud800)", 301)))).ok());
    // 121 NULs become 121 replacement characters and are cut to 120; the body goes from 301 to 300
    // in the same way.
    EXPECT_EQ(record->notifications.shown().back().title, repeat(replacement, 120));
    EXPECT_EQ(record->notifications.shown().back().body, repeat(replacement, 300));
    EXPECT_EQ(record->notifications.shown().size(), std::size(cases) + 1);
    EXPECT_EQ(framework::mend_lone_surrogates(R"({"a":"\ud83d\ude00 \\ud800 \n"})"), std::nullopt)
        << "a text with nothing to mend is left as it is";
}

TEST_F(CommandApp, NotifyRequestsAttentionOnlyWhenTheMainWindowIsUnfocused) {
    // The focused case comes first, because a request made earlier would still be found in the
    // window's log and the check for none would fail.
    main().set_focused(true);
    EXPECT_EQ(answered(call("notify", {{"title", "Reminder"}, {"body", "Call Sam"}})).value(), nullptr);
    EXPECT_EQ(record->notifications.shown().size(), 1u);
    EXPECT_FALSE(requested_attention(main()));

    main().set_focused(false);
    EXPECT_EQ(answered(call("notify", {{"title", ""}, {"body", ""}})).value(), nullptr);
    EXPECT_EQ(record->notifications.shown().size(), 2u);
    EXPECT_TRUE(requested_attention(main()));
}

TEST_F(CommandApp, NotifyFailuresAndAMissingMainWindowStaySilent) {
    // Two things go wrong at once: the notification service fails and there is no main window to
    // ask for attention. The call still succeeds with null, since the post names its source by
    // label and address and needs no open window.
    record->notifications.fail = "no notification service";
    main().request_close();
    const auto& a = answered(call("notify", {{"title", "t"}, {"body", "b"}}));
    EXPECT_TRUE(a.ok());
    EXPECT_EQ(a.value(), nullptr);
}

TEST_F(CommandApp, OpenExternalOpensOnlyWebAndMailLinksAsTheyWereSent) {
    struct Case {
        const char* url;
        bool opened;
    } cases[] = {
        {"https://marlix.uk/help", true},
        {"HTTPS://Marlix.UK/Help", true},  // opened as sent, capitals included
        {"http://example.com/a b", true},
        {"  https://example.com/ ", true},  // the parser ignores the blanks; the text stays as sent
        {"mailto:sam@example.com?subject=Hi", true},
        {"MailTo:sam@example.com", true},
        {"file:///etc/passwd", false},
        {"data:text/html,<script>1</script>", false},
        {"javascript:alert(1)", false},
        {"marlix-notes://open", false},
        {"example.com", false},
        {"", false},
        {"https://", false},
    };
    // Collects the links in the order they are sent. Comparing the whole list at the end checks
    // the order and the exact text, and also that the refused links, which are answered with the
    // same null, opened nothing.
    std::vector<std::string> expected;
    for (const auto& c : cases) {
        const auto& a = answered(call("open_external", {{"url", c.url}}));
        EXPECT_TRUE(a.ok()) << c.url;
        EXPECT_EQ(a.value(), nullptr) << c.url;
        if (c.opened) expected.push_back(c.url);
    }
    EXPECT_EQ(record->opener.opened, expected);
    // A browser that can't be started isn't reported to the page either; the answer stays null.
    record->opener.fail = "no browser";
    EXPECT_EQ(answered(call("open_external", {{"url", "https://a.example/"}})).value(), nullptr);
}

TEST_F(CommandApp, AppInfoAnswersTheVersionAndThePlatformItRunsOn) {
    json expected = {{"version", "1.0.0"}, {"platform", "linux"}};
    EXPECT_EQ(answered(call("app_info")).value(), expected);
    // A platform sent by the page has no influence on the answer, and arguments that aren't an
    // object do no harm, because this command reads none.
    EXPECT_EQ(answered(call("app_info", {{"platform", "windows"}, {"x", 1}})).value(), expected);
    EXPECT_EQ(answered(call("app_info", "not an object")).value(), expected);
}

TEST_F(CommandApp, AppReadyAnswersNullEveryTime) {
    // Both logs are copied before the calls, so the comparison afterwards shows that app_ready
    // leaves no trace, neither in the backend's operations nor on the window.
    const auto operations = record->operations.entries();
    const auto main_log = main().log();
    for (int i = 0; i < 2; ++i) {
        const auto& a = answered(call("app_ready", {{"anything", i}}));
        EXPECT_TRUE(a.ok());
        EXPECT_EQ(a.value(), nullptr);
    }
    EXPECT_EQ(record->operations.entries(), operations);
    EXPECT_EQ(main().log(), main_log);
}

TEST_F(CommandApp, EveryCallIsAnsweredExactlyOnce) {
    // Mixes calls that succeed with ones that fail on arguments or permission, and posts them all
    // before waiting for any. The answers must come from call(), which has the resolver watched;
    // one from post_text would report a count of 0.
    std::vector<std::shared_ptr<command_test::Answer>> answers = {
        call("notify", {{"title", "t"}, {"body", "b"}}),
        call("app_info"),
        call("app_ready"),
        call("open_external", {{"url", "https://a.example/"}}),
        call("notify"),
        call("nothing"),
        call("save_file", {{"name", "a"}, {"bytes", {256}}}),
        call("sign_in", {{"url", "http://x/"}})};
    run_until(
        [&] { return std::all_of(answers.begin(), answers.end(), [](auto& a) { return a->ready(); }); });
    // Gives a second answer time to arrive. Checking as soon as each call has its first one could
    // miss a duplicate from a task still running.
    settle();
    // A call that was never answered fails here too, with a count of 0.
    for (const auto& a : answers) EXPECT_EQ(a->count(), 1);
}

}  // namespace
