// "sign_in": the address check, the window it opens, and every road to its one answer.
#include <gtest/gtest.h>

#include <algorithm>

#include "command_app.h"
#include "shell/sign_in.h"

namespace {

using command_test::CommandApp;
using nlohmann::json;

const char* const authorize = "https://id.marlix.uk/authorize?client_id=desktop&state=s1";
const char* const redirect = "http://127.0.0.1:53683/callback?code=c0de&state=s1";

class SignIn : public CommandApp {
protected:
    // Starts a sign-in and waits for its window.
    std::shared_ptr<command_test::Answer> begin(const std::string& url = authorize) {
        size_t before = windows_labelled("signin");
        auto answer = call("sign_in", {{"url", url}});
        EXPECT_TRUE(run_until([&] { return windows_labelled("signin") > before || answer->ready(); }));
        return answer;
    }
    framework::testing::TestWindow& signin() const { return window("signin"); }
    int close_requests(const framework::testing::TestWindow& w) const {
        return static_cast<int>(std::count(w.log().begin(), w.log().end(), "close"));
    }
};

TEST(AccountAddress, OnlyHttpsOnTheAccountHostOrANameUnderTheMakersDomain) {
    context::BuildSettings settings{"https://notes.marlix.uk", "id.marlix.uk", "marlix.uk"};
    struct Case {
        const char* url;
        bool passes;
    } cases[] = {
        {"https://id.marlix.uk/authorize?x=1", true},
        {"https://login.marlix.uk/", true},
        {"https://a.b.marlix.uk/", true},
        {"https://ID.MARLIX.UK/authorize", true},
        {"https://id.marlix.uk:8443/authorize", true},
        {"https://user:pw@id.marlix.uk/", true},
        {"https://marlix.uk/", false},
        {"https://evilmarlix.uk/", false},
        {"https://id.marlix.uk.evil.example/", false},
        {"https://marlix.uk.evil.example/", false},
        {"https://example.com/?next=https://id.marlix.uk/", false},
        {"http://id.marlix.uk/authorize", false},
        {"wss://id.marlix.uk/", false},
        {"https://127.0.0.1/", false},
    };
    for (const auto& c : cases) {
        auto parsed = framework::url::parse(c.url);
        ASSERT_TRUE(parsed) << c.url;
        EXPECT_EQ(shell::is_account_address(*parsed, settings), c.passes) << c.url;
    }
    // A development service on a port is matched with its port.
    context::BuildSettings dev{"http://127.0.0.1:8787", "localhost:8443", "marlix.uk"};
    EXPECT_TRUE(shell::is_account_address(*framework::url::parse("https://localhost:8443/a"), dev));
    EXPECT_FALSE(shell::is_account_address(*framework::url::parse("https://localhost:9999/a"), dev));
}

TEST_F(SignIn, RefusedAddressesAnswerAtOnceAndOpenNothing) {
    struct Case {
        const char* url;
        const char* error;
    } cases[] = {
        {"https://marlix.uk/authorize", "That sign-in address isn't Marlix ID."},
        {"https://example.com/authorize", "That sign-in address isn't Marlix ID."},
        {"http://id.marlix.uk/authorize", "That sign-in address isn't Marlix ID."},
        {"id.marlix.uk/authorize", "relative URL without a base"},
        {"https://", "empty host"},
    };
    for (const auto& c : cases) {
        const auto& a = answered(call("sign_in", {{"url", c.url}}));
        EXPECT_FALSE(a.ok());
        EXPECT_EQ(a.value(), c.error) << c.url;
    }
    EXPECT_EQ(windows_labelled("signin"), 0u);
}

TEST_F(SignIn, OpensItsOwnIsolatedWindowOnTheCheckedAddress) {
    auto answer = begin(
        "  https://ID.Marlix.UK/authorize?client_id=desktop&redirect_uri=http://127.0.0.1:53683/callback ");
    const auto& config = signin().config();
    EXPECT_EQ(config.label, "signin");
    // The parser's form, so what was checked is what is loaded.
    EXPECT_EQ(
        config.url,
        "https://id.marlix.uk/authorize?client_id=desktop&redirect_uri=http://127.0.0.1:53683/callback");
    EXPECT_EQ(config.title, "Sign in to Marlix Notes");
    EXPECT_EQ(config.inner_size, (framework::Size{480, 720}));
    EXPECT_TRUE(config.center);
    EXPECT_TRUE(config.isolated);
    EXPECT_TRUE(config.visible);
    EXPECT_FALSE(framework::window_has_page_bridge(app->context(), config));
    EXPECT_FALSE(answer->ready());
    signin().request_close();
    answered(answer);
}

TEST_F(SignIn, TheRedirectIsCaughtNeverLoadedAndTheWindowCloses) {
    auto answer = begin();
    EXPECT_FALSE(signin().navigate(redirect));
    const auto& a = answered(answer);
    EXPECT_TRUE(a.ok());
    EXPECT_EQ(a.value(), redirect);
    ASSERT_TRUE(run_until([&] { return signin().destroyed(); }));
    EXPECT_TRUE(record->opener.opened.empty());
    EXPECT_EQ(app->get_window("signin"), nullptr);
}

TEST_F(SignIn, ThePrefixCountsWhateverFollowsIt) {
    for (const char* target : {"http://127.0.0.1:53683/callback", "http://127.0.0.1:53683/callbackXYZ",
                               "http://127.0.0.1:53683/callback/more?error=access_denied#f"}) {
        auto answer = begin();
        EXPECT_FALSE(signin().navigate(target));
        EXPECT_EQ(answered(answer).value(), target);
        ASSERT_TRUE(run_until([&] { return signin().destroyed(); }));
    }
}

TEST_F(SignIn, TheWindowLoadsWebPagesItselfAndHandsOtherSchemesToTheOpener) {
    auto answer = begin();
    struct Case {
        const char* target;
        bool loads;
    } cases[] = {
        {"https://id.marlix.uk/login", true},
        {"https://accounts.example.com/oauth", true},
        {"about:blank", true},
        {"data:text/html,hello", true},
        {"blob:https://id.marlix.uk/5d1f", true},
        {"http://127.0.0.1:53683/other", false},
        {"http://127.0.0.1:53684/callback", false},
        {"http://marlix.uk/terms", false},
        {"mailto:help@marlix.uk", false},
        {"file:///etc/passwd", false},
        {"marlix-notes://open", false},
    };
    std::vector<std::string> handed_on;
    for (const auto& c : cases) {
        EXPECT_EQ(signin().navigate(c.target), c.loads) << c.target;
        if (!c.loads) handed_on.push_back(c.target);
    }
    settle();
    EXPECT_EQ(record->opener.opened, handed_on);
    EXPECT_FALSE(answer->ready());
    EXPECT_FALSE(signin().destroyed());
    EXPECT_EQ(close_requests(signin()), 0);
    signin().request_close();
    answered(answer);
}

TEST_F(SignIn, ClosingTheWindowCancels) {
    auto answer = begin();
    signin().request_close();
    const auto& a = answered(answer);
    EXPECT_FALSE(a.ok());
    EXPECT_EQ(a.value(), "Sign-in was cancelled.");
}

TEST_F(SignIn, TwoRedirectsGiveOneAnswer) {
    auto answer = begin();
    auto& window = signin();
    EXPECT_FALSE(window.navigate(redirect));
    EXPECT_FALSE(window.navigate("http://127.0.0.1:53683/callback?code=second"));
    ASSERT_TRUE(run_until([&] { return window.destroyed(); }));
    settle();
    EXPECT_EQ(answer->count(), 1);
    EXPECT_EQ(answer->value(), redirect);
    EXPECT_EQ(close_requests(window), 1);
}

TEST_F(SignIn, DestroyedAfterTheRedirectGivesNoSecondAnswer) {
    auto answer = begin();
    EXPECT_FALSE(signin().navigate(redirect));
    // The user closes it before the closing task gets to it.
    signin().request_close();
    settle();
    EXPECT_EQ(answer->count(), 1);
    EXPECT_TRUE(answer->ok());
    EXPECT_EQ(answer->value(), redirect);
}

TEST_F(SignIn, AWindowThatCannotBeMadeAnswersTheFrameworksError) {
    // A window of that label that refuses to close stays in the way.
    framework::WindowConfig stuck;
    stuck.label = "signin";
    app->create_window(stuck)->on_event([](framework::Window&, framework::WindowEvent& e) {
        if (e.kind == framework::WindowEventKind::close_requested) e.prevent_close = true;
    });
    const auto& a = answered(call("sign_in", {{"url", authorize}}));
    EXPECT_FALSE(a.ok());
    EXPECT_EQ(a.value(), "a window with label `signin` already exists");
    EXPECT_EQ(windows_labelled("signin"), 1u);
}

TEST_F(SignIn, ASecondSignInCancelsTheFirstAndGoesOn) {
    auto first = begin();
    auto& first_window = signin();
    auto second = begin("https://id.marlix.uk/authorize?state=s2");
    EXPECT_TRUE(first_window.destroyed());
    EXPECT_EQ(answered(first).value(), "Sign-in was cancelled.");
    auto& second_window = signin();
    ASSERT_NE(&first_window, &second_window);
    EXPECT_FALSE(second->ready());
    EXPECT_FALSE(second_window.navigate("http://127.0.0.1:53683/callback?code=c2&state=s2"));
    EXPECT_EQ(answered(second).value(), "http://127.0.0.1:53683/callback?code=c2&state=s2");
    EXPECT_EQ(first->count(), 1);
}

TEST(SignInSlot, OnlyTheFirstReportReachesTheWait) {
    auto [sender, receiver] = shell::SignInChannel::make();
    shell::SignInSlot slot(std::move(sender));
    shell::on_sign_in_window_event(slot, {framework::WindowEventKind::close_requested});
    shell::on_sign_in_window_event(slot, {framework::WindowEventKind::focused, true});
    shell::on_sign_in_window_event(slot, {framework::WindowEventKind::destroyed});
    shell::on_sign_in_window_event(slot, {framework::WindowEventKind::destroyed});
    EXPECT_FALSE(slot.sender.lock()->has_value());
    EXPECT_EQ(shell::wait_for_sign_in(std::move(receiver)),
              (shell::SignInResult{false, "Sign-in was cancelled."}));
}

TEST(SignInSlot, AChannelClosedWithoutAResultIsACancel) {
    auto [sender, receiver] = shell::SignInChannel::make();
    { auto gone = std::move(sender); }
    EXPECT_EQ(shell::wait_for_sign_in(std::move(receiver)),
              (shell::SignInResult{false, "Sign-in was cancelled."}));
}

}  // namespace
