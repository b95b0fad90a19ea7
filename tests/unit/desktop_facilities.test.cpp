// The Linux sides of start at sign-in and the global shortcut that need no display: the
// autostart entry's text and file, and shortcut values as keyboard positions.
#include "framework/desktop_entry.h"
#include "framework/gtk/gtk_facilities.h"
#include "framework/gtk/gtk_key_position.h"
#include "framework/paths.h"
#include "shell_app.h"

namespace {

namespace fs = std::filesystem;
using Record = framework::testing::TestingBackend::Record;

using framework::Modifier;
using shell_test::ShellApp;

// The first argument is quoted even when it needs no quotes, as "/p" shows. Later ones are quoted
// only when needed: --hidden stays bare, while a space, an apostrophe or an empty argument brings
// quotes. A percent sign is doubled with or without quotes, so 50% becomes 50%%. A real tab or
// newline comes out as a backslash and a letter, since the expected texts are raw strings.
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
    for (const auto& c : cases) EXPECT_EQ(framework::desktop_exec_value(c.argv), c.exec);
}

// The command goes through the same quoting as above, and the text is compared whole, so the order
// of the keys and the final newline count too.
TEST(DesktopEntry, ApplicationEntryHasTheKeysAStartEntryNeeds) {
    EXPECT_EQ(framework::application_entry("Marlix Notes", {"/usr/bin/marlix-notes", "--hidden"}),
              "[Desktop Entry]\n"
              "Type=Application\n"
              "Name=Marlix Notes\n"
              "Exec=\"/usr/bin/marlix-notes\" --hidden\n"
              "Terminal=false\n");
}

// A position is a row and a place in it, independent of the letter the user's layout prints there.
// N is the sixth letter key of the bottom row, hence AB06. Digit0 stands after 9 and is AE10, not
// AE00. The modifier bits are passed on unchanged.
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
    // The refused rows fix the limits: function keys run up to F24 without a leading zero, codes
    // are case-sensitive, and at least one modifier is required. A lone bit 1u << 7 does not count
    // as one.
    for (const auto& c : cases)
        EXPECT_EQ(framework::gtk::key_position(c.shortcut), c.position) << c.shortcut.code;
}

class XdgAutostart : public ShellApp {
protected:
    // The order matters: the base sets up its part, start() provides the app, and only then can
    // the autostart object be made from it.
    void SetUp() override {
        ShellApp::SetUp();
        start();
        autostart = framework::gtk::make_autostart(*app);
    }
    // The file is named after the program's identifier, so changing the identifier moves the
    // entry.
    fs::path entry() const { return home / "config" / "autostart" / "uk.marlix.notes.desktop"; }
    std::unique_ptr<framework::Autostart> autostart;
};

// An empty optional from enable() or disable() means success. Before the first enable() the file
// does not exist, which reads as off without an error.
TEST_F(XdgAutostart, EnableWritesTheEntryAndDisableRemovesIt) {
    EXPECT_FALSE(autostart->is_enabled().enabled);
    EXPECT_FALSE(autostart->is_enabled().error);
    ASSERT_EQ(autostart->enable(), std::nullopt);
    // The entry names the running executable, here the test program itself, followed by the
    // argument that starts it hidden.
    EXPECT_EQ(contents(entry()), framework::application_entry(
                                     "Marlix Notes", {framework::executable_path()->string(), "--hidden"}));
    EXPECT_TRUE(autostart->is_enabled().enabled);
    ASSERT_EQ(autostart->disable(), std::nullopt);
    EXPECT_FALSE(fs::exists(entry()));
    EXPECT_FALSE(autostart->is_enabled().enabled);
    EXPECT_EQ(autostart->disable(), std::nullopt) << "removing a missing entry is no failure";
}

// Two ways of not being enabled are kept apart: Hidden=true is a valid entry that is switched off
// and gives no error, while text that is no entry gives one. enable() replaces even the broken
// file.
TEST_F(XdgAutostart, EntryTheUserTurnedOffOrBrokeIsNotEnabled) {
    // An output stream does not create folders, so without this the write below would silently do
    // nothing.
    fs::create_directories(entry().parent_path());
    std::ofstream(entry()) << "[Desktop Entry]\nType=Application\nName=M\nExec=m\nHidden=true\n";
    EXPECT_FALSE(autostart->is_enabled().enabled);
    EXPECT_FALSE(autostart->is_enabled().error);
    // The stream is a temporary, closed at the end of the statement, so the new text has replaced
    // the old one before it is read back.
    std::ofstream(entry()) << "not a desktop entry\n";
    EXPECT_TRUE(autostart->is_enabled().error);
    ASSERT_EQ(autostart->enable(), std::nullopt);
    EXPECT_TRUE(autostart->is_enabled().enabled);
}

// A regular file holds the folder's name, so the entry's folder cannot be made. Unlike removed
// write permission, this also stops a test run as root.
TEST_F(XdgAutostart, UnwritableFolderReportsTheFailure) {
    fs::create_directories(home / "config");
    std::ofstream(home / "config" / "autostart") << "a file, not a folder";
    EXPECT_TRUE(autostart->enable().has_value());
    EXPECT_FALSE(autostart->is_enabled().enabled);
}

}  // namespace
