// Every call is answered, once, whatever the handler does with its resolver, on any backend.
#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "framework/bridge/page_bridge.h"
#include "framework/builder.h"
#include "framework/testing/testing_backend.h"

namespace {

using nlohmann::json;

// The answers one call got, from whichever threads gave them.
struct Answers {
    // The callback keeps a pointer to this object, and it may run as late as the destruction of
    // the last resolver copy. An Answers must therefore outlive every resolver it gave out.
    framework::InvokeResolver resolver() {
        return framework::InvokeResolver([this](bool ok, json value) {
            std::lock_guard lock(mutex);
            got.emplace_back(ok, std::move(value));
        });
    }
    // Returns a copy made under the lock, so the caller can compare it while other threads may
    // still be adding.
    std::vector<std::pair<bool, json>> list() {
        std::lock_guard lock(mutex);
        return got;
    }
    std::mutex mutex;
    std::vector<std::pair<bool, json>> got;
};

// A refusal has the form of an ordinary rejection: false, with the error text as a JSON string.
const std::pair<bool, json> unanswered{false, std::string(framework::unanswered_call_error)};

// Copies share one state: the rejection through the copy also uses up the original. The inner
// block ends before the check, so it also shows that dropping answered copies adds no refusal.
TEST(InvokeResolver, TheFirstAnswerOfAnyCopyIsTheOnlyOne) {
    Answers answers;
    {
        auto resolver = answers.resolver();
        auto copy = resolver;
        copy.reject("no");
        resolver.resolve(1);
        copy.resolve(2);
    }
    EXPECT_EQ(answers.list(), (std::vector<std::pair<bool, json>>{{false, "no"}}));
}

// Destroying one copy while another lives must do nothing. Only reset(), which destroys the last
// one, produces the refusal.
TEST(InvokeResolver, TheLastCopyToGoUnansweredRefusesTheCall) {
    Answers answers;
    auto kept = std::make_unique<framework::InvokeResolver>(answers.resolver());
    { auto copy = *kept; }
    EXPECT_TRUE(answers.list().empty()) << "a copy is still held, so the call may yet be answered";
    kept.reset();
    EXPECT_EQ(answers.list(), (std::vector<std::pair<bool, json>>{unanswered}));
}

// When answering, eight threads race and any of them may win, so only the success flag is checked
// and not the value. When not answering, the resolver in this block outlives the joined threads,
// and the refusal comes as the block ends.
TEST(InvokeResolver, CopiesAnsweringAndGoingOnManyThreadsGiveOneAnswer) {
    for (bool answer : {true, false}) {
        Answers answers;
        {
            auto resolver = answers.resolver();
            std::vector<std::thread> threads;
            for (int i = 0; i < 8; ++i)
                threads.emplace_back([copy = resolver, i, answer] {
                    if (answer) copy.resolve(i);
                });
            for (auto& t : threads) t.join();
        }
        auto got = answers.list();
        ASSERT_EQ(got.size(), 1u) << "answering: " << answer;
        if (answer) {
            EXPECT_TRUE(got[0].first);
        } else {
            EXPECT_EQ(got[0], unanswered);
        }
    }
}

// A dispatcher that takes every call and does what `take` says with its resolver.
class DroppedCall : public ::testing::Test {
protected:
    // Returning true claims the call, so from then on only the resolver can answer it. The
    // capability has to allow "work" for the main window, or the call would not get as far as the
    // handler.
    void start(std::function<void(framework::InvokeResolver)> take) {
        framework::Builder builder(framework::testing::backend_factory(record));
        builder.args({}).invoke_handler(
            [take](framework::App&, framework::InvokeRequest, framework::InvokeResolver resolver) {
                take(std::move(resolver));
                return true;
            });
        framework::Context context;
        context.capability = {"main", {"main"}, true, {"work"}, {}};
        app = builder.build(std::move(context));
    }
    // Sends the call as a page would, with the command, its arguments and the current invoke key.
    // The handler has run by the time this returns, which the tests rely on.
    void post(Answers& answers) {
        const json message = {{"cmd", "work"}, {"args", json::object()}, {"key", framework::invoke_key()}};
        framework::handle_page_message(*app, {"main", "app://localhost/index.html"}, message.dump(),
                                       answers.resolver());
    }
    std::shared_ptr<framework::testing::TestingBackend::Record> record =
        std::make_shared<framework::testing::TestingBackend::Record>();
    std::unique_ptr<framework::App> app;
};

TEST_F(DroppedCall, ACallTheHandlerTookAndDroppedIsRefusedOnce) {
    start([](framework::InvokeResolver) {});
    Answers answers;
    post(answers);
    EXPECT_EQ(answers.list(), (std::vector<std::pair<bool, json>>{unanswered}));
}

// The vector stands in for a handler that answers later. It is declared before the answers and so
// would be destroyed after them; clear() must therefore run while they still exist, and the check
// before it must not leave the test early.
TEST_F(DroppedCall, ACallKeptForLaterIsAnsweredOnlyWhenItsLastCopyGoes) {
    std::vector<framework::InvokeResolver> later;
    start([&later](framework::InvokeResolver resolver) { later.push_back(std::move(resolver)); });
    Answers answers;
    post(answers);
    EXPECT_TRUE(answers.list().empty());
    later.clear();
    EXPECT_EQ(answers.list(), (std::vector<std::pair<bool, json>>{unanswered}));
}

}  // namespace
