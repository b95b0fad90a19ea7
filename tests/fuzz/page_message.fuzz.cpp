// libFuzzer target for the page bridge's message handling (framework::handle_page_message):
// decoding the posted text, the key check, the permission layer, the framework's event
// commands and the hand-over to the dispatcher. Built and run by scripts/fuzz.
//
// An input that begins with "K" has every "@KEY@" in it replaced by this process's invoke key,
// so the fuzzer can get past the key check. Every message must be answered exactly once, and
// only a call with the key, from window "main" on the application's page, with an allowed
// command, may reach the dispatcher.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "framework/bridge/page_bridge.h"
#include "framework/builder.h"
#include "framework/testing/testing_backend.h"

namespace {

struct Fixture {
    Fixture() {
        record = std::make_shared<framework::testing::TestingBackend::Record>();
        framework::Builder builder(framework::testing::backend_factory(record));
        builder.args({}).invoke_handler(
            [this](framework::App&, framework::InvokeRequest request, framework::InvokeResolver resolver) {
                last_dispatched = request.command;
                ++dispatched;
                if (request.command == "untaken") return false;
                resolver.resolve(nullptr);
                return true;
            });
        builder.setup([](framework::App& app) -> std::optional<std::string> {
            framework::WindowConfig main;
            main.label = "main";
            app.create_window(main);
            return std::nullopt;
        });
        framework::Context context;
        context.capability = {"main",
                              {"main"},
                              true,
                              {"notify", "untaken", "event:listen", "event:unlisten", "event:emit"},
                              {}};
        app = builder.build(std::move(context));
    }
    std::shared_ptr<framework::testing::TestingBackend::Record> record;
    std::unique_ptr<framework::App> app;
    int dispatched = 0;
    std::string last_dispatched;
};

[[noreturn]] void fail(const char* what, const std::string& detail) {
    std::fprintf(stderr, "%s: %s\n", what, detail.c_str());
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Fixture fixture;
    std::string text(reinterpret_cast<const char*>(data), size);
    bool keyed = !text.empty() && text[0] == 'K';
    if (keyed) {
        text.erase(0, 1);
        for (auto at = text.find("@KEY@"); at != std::string::npos; at = text.find("@KEY@", at))
            text.replace(at, 5, framework::invoke_key());
    }
    const framework::MessageSource sources[] = {{"main", "app://localhost/index.html"},
                                                {"signin", "app://localhost/index.html"},
                                                {"main", "https://id.marlix.uk/"}};
    for (const auto& source : sources) {
        int answers = 0;
        int before = fixture.dispatched;
        framework::handle_page_message(*fixture.app, source, text,
                                       framework::InvokeResolver([&](bool, nlohmann::json) { ++answers; }));
        if (answers != 1) fail("a message was not answered exactly once", text);
        bool reached = fixture.dispatched != before;
        if (reached && (source.window_label != "main" || source.page_url.rfind("app://", 0) != 0))
            fail("a call from outside the main window's page reached the dispatcher", text);
        if (reached && !keyed) fail("a call without the key reached the dispatcher", text);
        if (reached && fixture.last_dispatched != "notify" && fixture.last_dispatched != "untaken")
            fail("a command outside the permission set reached the dispatcher", fixture.last_dispatched);
    }
    // Events the page emitted must not pile up across inputs.
    for (auto& window : fixture.record->windows) window->emitted.clear();
    return 0;
}
