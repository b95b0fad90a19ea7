// The Linux sides of start at sign-in and the global shortcut that need no display: the
// autostart entry's text and file, and shortcut values as keyboard positions.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>

#include "../temp_folder.h"
#include "framework/gtk/gtk_desktop_entry.h"
#include "framework/gtk/gtk_facilities.h"
#include "framework/gtk/gtk_key_position.h"
#include "framework/gtk/gtk_paths.h"
#include "framework/testing/testing_backend.h"

namespace {

namespace fs = std::filesystem;
using framework::Modifier;

// Two steps are checked at once, quoting and then escaping. A quote mark in a path first becomes
// \" and then \\" in the file. The program path is quoted in each row, the later arguments only if
// they contain something that needs it or are empty. The doubled percent sign is separate from
// both steps and appears in bare arguments too.
TEST(DesktopEntry, ExecValueQuotesThePathAndEscapesByTheFormatsRules) {
    const struct {
        std::vector<std::string> argv;
        const char* exec;
    } cases[] = {
        {{"/usr/bin/marlix-notes", "--hidden"}, R"("/usr/bin/marlix-notes" --hidden)"},
        {{"/opt/Marlix Notes/marlix-notes", "--hidden"}, R"("/opt/Marlix Notes/marlix-notes" --hidden)"},
        // Inside quotes " ` $ and \ take a backslash; the string escape then doubles every
        // backslash, so a literal backslash ends up as four.
        {{R"(/home/a"b/x)"}, R"("/home/a\\"b/x")"},
        {{"/home/$HOME/`x`"}, R"("/home/\\$HOME/\\`x\\`")"},
        {{R"(/home/back\slash)"}, R"("/home/back\\\\slash")"},
        {{"/opt/100%/x", "50%"}, R"("/opt/100%%/x" 50%%)"},
        {{"/p", "two words", "it's", ""}, R"("/p" "two words" "it's" "")"},
        {{"/p", "tab\there"}, R"("/p" "tab\there")"},
        {{"/p", "line\nbreak"}, R"("/p" "line\nbreak")"},
    };
    for (const auto& c : cases) EXPECT_EQ(framework::gtk::desktop_exec_value(c.argv), c.exec);
}

// Name is taken as given, while Exec is built from the argument list with the path quoted. A new
// key in the entry, or a different order, has to be reflected here.
TEST(DesktopEntry, ApplicationEntryHasTheKeysAStartEntryNeeds) {
    EXPECT_EQ(framework::gtk::application_entry("Marlix Notes", {"/usr/bin/marlix-notes", "--hidden"}),
              "[Desktop Entry]\n"
              "Type=Application\n"
              "Name=Marlix Notes\n"
              "Exec=\"/usr/bin/marlix-notes\" --hidden\n"
              "Terminal=false\n");
}

// Letters are named by where they sit on a US keyboard: AD is the row of Q, AC the row of A and AB
// the row of Z, counted from the left. P is the tenth key of its row, so AD10; L is the ninth of
// its own, so AC09. Function keys are FK and two digits.
TEST(KeyPosition, MapsShortcutValuesToTheKeysAtTheirPlaces) {
    using framework::gtk::KeyPosition;
    const unsigned ctrl_alt = Modifier::ctrl | Modifier::alt;
    const struct {
        framework::Shortcut shortcut;
        std::optional<KeyPosition> position;
    } cases[] = {
        {{ctrl_alt, "KeyN"}, KeyPosition{"AB06", ctrl_alt}},
        {{Modifier::ctrl, "KeyQ"}, KeyPosition{"AD01", Modifier::ctrl}},
        {{Modifier::ctrl, "KeyP"}, KeyPosition{"AD10", Modifier::ctrl}},
        {{Modifier::ctrl, "KeyL"}, KeyPosition{"AC09", Modifier::ctrl}},
        {{Modifier::ctrl, "KeyZ"}, KeyPosition{"AB01", Modifier::ctrl}},
        {{Modifier::shift | Modifier::super, "Digit7"},
         KeyPosition{"AE07", Modifier::shift | Modifier::super}},
        {{Modifier::ctrl, "Digit0"}, KeyPosition{"AE10", Modifier::ctrl}},
        {{Modifier::ctrl, "F12"}, KeyPosition{"FK12", Modifier::ctrl}},
        {{Modifier::ctrl, "F24"}, KeyPosition{"FK24", Modifier::ctrl}},
        {{Modifier::ctrl, "F25"}, std::nullopt},
        {{Modifier::ctrl, "F0"}, std::nullopt},
        {{Modifier::ctrl, "F01"}, std::nullopt},
        {{Modifier::ctrl, "Keyn"}, std::nullopt},
        {{Modifier::ctrl, "KeyNN"}, std::nullopt},
        {{Modifier::ctrl, "n"}, std::nullopt},
        {{Modifier::ctrl, "NumpadEnter"}, std::nullopt},
        {{0, "KeyN"}, std::nullopt},
        {{1u << 7, "KeyN"}, std::nullopt},
    };
    // An unusable shortcut gives an empty optional instead of a nearby key: "Keyn", "KeyNN" and
    // "n" are not taken for KeyN. The two refused KeyN rows fail for their modifiers, none in one
    // and an unaccepted bit in the other.
    for (const auto& c : cases)
        EXPECT_EQ(framework::gtk::key_position(c.shortcut), c.position) << c.shortcut.code;
}

// The program's identity and autostart arguments on the testing backend, with a private
// $XDG_CONFIG_HOME.
class XdgAutostart : public ::testing::Test {
protected:
    void SetUp() override {
        // The value is copied into a string because the setenv below may invalidate the pointer
        // from getenv. The optional stays empty if the variable was unset, which TearDown must
        // tell apart from an empty value.
        if (const char* old = getenv("XDG_CONFIG_HOME")) saved_config_home = old;
        // This comes before the app and the autostart object are made, so neither can pick up the
        // user's real configuration folder. The last argument makes setenv overwrite an existing
        // value.
        setenv("XDG_CONFIG_HOME", (home / "config").c_str(), 1);

        framework::Context context;
        // The values are positional: product name, binary name, version, identifier. The first is
        // expected as the entry's Name, the last as its file name.
        context.identity = {"Marlix Notes", "marlix-notes", "1.0.0", "uk.marlix.notes"};
        framework::Builder builder(framework::testing::backend_factory(
            std::make_shared<framework::testing::TestingBackend::Record>()));
        // The argument given to the plugin is the one the tests expect to find after the program's
        // path in Exec.
        builder.plugin(framework::plugins::autostart({{"--hidden"}})).args({});
        app = builder.build(std::move(context));
        autostart = framework::gtk::make_autostart(*app);
    }

    // Teardown runs in reverse: the autostart object was made from the app and goes first, then
    // the app, and the environment is put back only when neither exists any more. It also runs
    // after a failed ASSERT, so a failing test does not leave its variable to the next.
    void TearDown() override {
        autostart.reset();
        app.reset();
        if (saved_config_home)
            setenv("XDG_CONFIG_HOME", saved_config_home->c_str(), 1);
        else
            unsetenv("XDG_CONFIG_HOME");
    }

    fs::path entry() const { return home / "config" / "autostart" / "uk.marlix.notes.desktop"; }
    static std::string contents(const fs::path& path) { return test_files::contents(path); }

    // Must stay the first member: home is initialised from it, and as members are destroyed in
    // reverse order, it outlasts the others.
    test_files::TempFolder folder{"autostart-test"};
    const fs::path home = folder.path();
    std::optional<std::string> saved_config_home;
    std::unique_ptr<framework::App> app;
    std::unique_ptr<framework::Autostart> autostart;
};

// Each change is checked both on disk and through is_enabled(), so the two cannot drift apart. The
// second disable() finds no file and still succeeds.
TEST_F(XdgAutostart, EnableWritesTheEntryAndDisableRemovesIt) {
    EXPECT_FALSE(autostart->is_enabled().enabled);
    EXPECT_FALSE(autostart->is_enabled().error);
    ASSERT_EQ(autostart->enable(), std::nullopt);
    EXPECT_EQ(contents(entry()),
              framework::gtk::application_entry("Marlix Notes",
                                                {framework::gtk::executable_path()->string(), "--hidden"}));
    EXPECT_TRUE(autostart->is_enabled().enabled);
    ASSERT_EQ(autostart->disable(), std::nullopt);
    EXPECT_FALSE(fs::exists(entry()));
    EXPECT_FALSE(autostart->is_enabled().enabled);
    EXPECT_EQ(autostart->disable(), std::nullopt) << "removing a missing entry is no failure";
}

// The file is written by hand, as another program might leave it. A valid entry with Hidden=true
// reads as off without an error; unreadable text reports one, and enable() then has to write over
// it.
TEST_F(XdgAutostart, EntryTheUserTurnedOffOrBrokeIsNotEnabled) {
    fs::create_directories(entry().parent_path());
    std::ofstream(entry()) << "[Desktop Entry]\nType=Application\nName=M\nExec=m\nHidden=true\n";
    EXPECT_FALSE(autostart->is_enabled().enabled);
    EXPECT_FALSE(autostart->is_enabled().error);
    std::ofstream(entry()) << "not a desktop entry\n";
    EXPECT_TRUE(autostart->is_enabled().error);
    ASSERT_EQ(autostart->enable(), std::nullopt);
    EXPECT_TRUE(autostart->is_enabled().enabled);
}

// With a file where the autostart folder belongs, enable() must hand back an error, and the state
// afterwards must still read as off.
TEST_F(XdgAutostart, UnwritableFolderReportsTheFailure) {
    fs::create_directories(home / "config");
    std::ofstream(home / "config" / "autostart") << "a file, not a folder";
    EXPECT_TRUE(autostart->enable().has_value());
    EXPECT_FALSE(autostart->is_enabled().enabled);
}

}  // namespace
