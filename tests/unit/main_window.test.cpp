// The main window's life: close to the tray with the one-time notice, the navigation guard,
// bringing the window back.
#include <future>

#include "shell/main_window.h"
#include "shell_app.h"

namespace {

namespace fs = std::filesystem;
using Record = framework::testing::TestingBackend::Record;

using namespace std::chrono_literals;
using shell_test::ShellApp;

// The file's exact bytes: two spaces of indent and no newline at the end. That makes
// 1+1+2+17+2+4+1+1 = 29, the size checked below.
const std::string written_true = "{\n  \"told_about_tray\": true\n}";
const framework::testing::TestNotifications::Shown notice{std::string(shell::tray_notice_title),
                                                          std::string(shell::tray_notice_body)};

// Whether another thread can take the lock within a short while. A thread that has to wait
// waits on until the holder lets go, so its future is kept in `waiting` and must outlive the
// hold (the future's destructor joins the thread).
template <class T>
bool free_for_others(framework::Locked<T>& lock, std::vector<std::future<void>>& waiting) {
    // Without launch::async the call might be deferred, and then no other thread would try the
    // lock at all. The discarded holder releases the lock at once.
    waiting.push_back(std::async(std::launch::async, [&lock] { (void)lock.lock(); }));
    return waiting.back().wait_for(200ms) == std::future_status::ready;
}

// request_close() returns false when the window is only hidden. The first run proves the flag
// works in memory, the second that it is read from the file.
TEST_F(ShellApp, FirstCloseHidesRecordsAndTellsOnceAcrossRuns) {
    start();
    EXPECT_FALSE(main().request_close());
    EXPECT_FALSE(main().is_visible());
    EXPECT_FALSE(main().destroyed());
    EXPECT_EQ(contents(settings_file()), written_true);
    EXPECT_EQ(written_true.size(), 29u);
    EXPECT_EQ(record->notifications.shown(), std::vector{notice});

    // The window has to be brought back before it can be closed a second time; the notice count
    // must stay at one.
    shell::show_main(*app);
    EXPECT_FALSE(main().request_close());
    EXPECT_EQ(record->notifications.shown().size(), 1u);

    start();  // a later run reads the flag back
    EXPECT_FALSE(main().request_close());
    EXPECT_TRUE(record->notifications.shown().empty());
    EXPECT_EQ(contents(settings_file()), written_true);
}

// A file without the flag counts as not told yet, so the notice appears. The unknown theme key is
// dropped by the rewrite, not carried along.
TEST_F(ShellApp, OlderSettingsAreRewrittenWithOnlyTheFlag) {
    fs::create_directories(settings_file().parent_path());
    std::ofstream(settings_file()) << R"({"theme": "dark"})";
    start();
    main().request_close();
    EXPECT_EQ(contents(settings_file()), written_true);
    EXPECT_EQ(record->notifications.shown().size(), 1u);
}

TEST_F(ShellApp, UnwritableConfigurationStillTellsOncePerRun) {
    // A regular file where the configuration folder should be: nothing can be made under it.
    fs::create_directories(home / "config");
    std::ofstream(home / "config" / "uk.marlix.notes") << "not a folder";
    // The write fails in both runs, but the flag is still set in memory, so the second close stays
    // quiet. As nothing was saved, the next run shows the notice again.
    for (int run = 0; run < 2; ++run) {
        start();
        EXPECT_FALSE(main().request_close());
        EXPECT_FALSE(main().request_close());
        EXPECT_EQ(record->notifications.shown(), std::vector{notice}) << "run " << run;
        EXPECT_TRUE(state().settings.lock()->told_about_tray);
    }
    EXPECT_TRUE(fs::is_regular_file(home / "config" / "uk.marlix.notes"));
}

TEST_F(ShellApp, FailedNoticeIsNotRetried) {
    // Has to be set before start(), which uses it to set up the record for the new run.
    prepare = [](Record& r) { r.notifications.fail = "no notification service"; };
    start();
    main().request_close();
    main().request_close();
    EXPECT_EQ(contents(settings_file()), written_true);
    auto ops = record->operations.entries();
    // Attempts are counted in the operations log, since a failed notice need not appear among
    // those shown. The flag is saved all the same, which is why no later close tries again.
    EXPECT_EQ(std::count(ops.begin(), ops.end(), "notify " + notice.title), 1);
}

TEST_F(ShellApp, NoticeIsShownUnderTheSettingsLockOnlyAfterTheWrite) {
    // Declared outside the observer on purpose: the settings probe blocks until request_close()
    // lets go, so waiting for its future inside the observer would deadlock.
    std::vector<std::future<void>> waiting;
    // Without this flag the test would pass if the notice were never sent, because the checks in
    // the observer would not run.
    bool checked = false;
    prepare = [&](Record& r) {
        r.operations.observe([&](const std::string& op) {
            if (!op.starts_with("notify")) return;
            auto& s = r.tray.app->state<shell::State>();
            EXPECT_TRUE(free_for_others(s.quitting, waiting))
                << "the quitting lock is held during the notice";
            EXPECT_FALSE(free_for_others(s.settings, waiting))
                << "the settings lock is not held during the notice";
            EXPECT_EQ(contents(settings_file()), written_true);
            checked = true;
        });
    };
    start();
    main().request_close();
    EXPECT_TRUE(checked);
}

// The observer looks at the moment of exit: both locks must be free, so code run by the exit can
// take them, and quitting must already be true. The testing backend only records the exit code, so
// the test can go on and close the window.
TEST_F(ShellApp, QuitHoldsNoLockWhenItExitsAndThenLetsTheWindowClose) {
    std::vector<std::future<void>> waiting;
    bool checked = false;
    prepare = [&](Record& r) {
        r.operations.observe([&](const std::string& op) {
            if (op != "exit 0") return;
            auto& s = r.tray.app->state<shell::State>();
            EXPECT_TRUE(free_for_others(s.quitting, waiting));
            EXPECT_TRUE(free_for_others(s.settings, waiting));
            EXPECT_TRUE(*s.quitting.lock());
            checked = true;
        });
    };
    start();
    ASSERT_TRUE(record->tray.click_item("main", "quit"));
    EXPECT_TRUE(checked);
    EXPECT_EQ(record->exit_code, 0);
    // With quitting set, the same request that used to hide the window now returns true and
    // destroys it, with no notice and no settings file.
    EXPECT_TRUE(main().request_close());
    EXPECT_TRUE(main().destroyed());
    EXPECT_TRUE(record->notifications.shown().empty());
    EXPECT_FALSE(fs::exists(settings_file()));
}

// There are three outcomes: the page loads in the window, it goes to the opener unchanged, or it
// is dropped, as with ftp, file and unknown schemes. The host must be exactly localhost, ignoring
// case, port and user name; a longer name starting with it, or a loopback address in numbers,
// counts as foreign.
TEST_F(ShellApp, NavigationGuardKeepsOnlyOwnPagesAndHandsTheRestToTheOpener) {
    const struct {
        const char* target;
        bool allowed;
        bool opened;
    } cases[] = {
        {"app://localhost/index.html", true, false},
        {"app://localhost/notes/1?x=1#top", true, false},
        {"about:blank", true, false},
        {"data:text/html,<p>hi</p>", true, false},
        {"blob:app://localhost/3f1c2a", true, false},
        {"http://localhost:5173/", true, false},
        {"https://localhost/callback?code=1", true, false},
        {"HTTP://LocalHost:8080/a", true, false},
        {"http://user@localhost/", true, false},
        {"https://notes.marlix.uk/", false, true},
        {"https://localhost.evil.example/", false, true},
        {"https://evil.example/?host=localhost", false, true},
        {"http://127.0.0.1:53683/callback", false, true},
        {"http://[::1]/", false, true},
        {"ftp://localhost/file", false, false},
        {"file:///etc/passwd", false, false},
        {"mailto:someone@example.com", false, true},
        {"javascript-like:alert(1)", false, false},
        {"smb://server/share", false, false},
        {"http://", false, false},
        {"not an address", false, false},
    };
    start();
    for (const auto& c : cases) {
        // The list grows with each opened address, so it is emptied to judge each row alone.
        record->opener.opened.clear();
        EXPECT_EQ(main().navigate(c.target), c.allowed) << c.target;
        EXPECT_EQ(record->opener.opened,
                  c.opened ? std::vector<std::string>{c.target} : std::vector<std::string>{})
            << c.target;
    }
    // If the opener fails, the window still must not load the foreign page itself.
    record->opener.fail = "no handler for the scheme";
    EXPECT_FALSE(main().navigate("https://elsewhere.example/"));
}

// Starting hidden leaves the window's log empty, so it holds exactly these three steps, in this
// order.
TEST_F(ShellApp, ShowMainRestoresShowsThenFocuses) {
    start({"--hidden"});
    shell::show_main(*app);
    EXPECT_EQ(main().log(), (std::vector<std::string>{"unminimize", "show", "set_focus"}));
    EXPECT_TRUE(main().is_visible());
    EXPECT_TRUE(main().is_focused());
}

// The second launch also passes --hidden, which must not keep the window hidden, and the existing
// window is reused.
TEST_F(ShellApp, SecondLaunchShowsTheWindowWhateverItsArguments) {
    start({"--hidden"});
    shell::on_second_instance(*app, {"--hidden"}, "/");
    EXPECT_TRUE(main().is_visible());
    EXPECT_EQ(record->windows.size(), 1u);
}

// An empty context gives an app without windows. Both functions must then return quietly and not
// create the window they look for.
TEST(ShowMain, WithoutAMainWindowDoesNothing) {
    auto record = std::make_shared<framework::testing::TestingBackend::Record>();
    framework::Builder builder(framework::testing::backend_factory(record));
    auto app = builder.args({}).build(framework::Context{});
    shell::show_main(*app);
    shell::open_quick(*app, "quick-note");
    EXPECT_TRUE(record->windows.empty());
}

}  // namespace
