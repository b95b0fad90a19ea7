/*
 * Checks how the shell's small settings record is read, written and placed on disk, using real
 * files in a temporary folder. A table of texts goes through load_settings, which reports no
 * error: whatever it cannot accept reads as the default, false. The writing side is checked in
 * layers: write_settings makes the text, save_settings puts it at a path and returns an error text
 * or nothing, and persist_settings also creates folders and swallows failures. FIFOs, devices,
 * links and folders stand in the file's place to show that neither side hangs or reads without
 * end.
 */
#include "shell/settings.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;
using shell::Settings;

// Each test gets a fresh folder, removed afterwards, so no settings file carries over from one
// test to the next.
class SettingsFile : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "settings-test-XXXXXX").string();
        // mkdtemp fills in the X characters in pattern's own buffer. On failure dir stays empty,
        // and removing an empty path in TearDown does nothing.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir = pattern;
    }

    void TearDown() override {
        std::error_code ignored;
        fs::remove_all(dir, ignored);
    }

    // Truncates an existing file, and the temporary stream is closed at the end of the statement,
    // so the caller can load the path at once. Binary mode and std::string keep NUL bytes and line
    // ends as given.
    fs::path put(const std::string& name, const std::string& content) {
        const auto path = dir / name;
        std::ofstream(path, std::ios::binary) << content;
        return path;
    }

    static std::string contents(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    fs::path dir;
};

// The exact 29 bytes the writer must produce, with no newline at the end. read_cases is built from
// this string during start-up, in order of definition, so it must stay above that table.
const std::string written_true = "{\n  \"told_about_tray\": true\n}";

// An object holding `inner` levels of arrays under an ignored member, so the whole document
// has inner + 1 levels.
std::string nested_under_ignored_member(int inner) {
    // With inner = 2 this gives {"deep":[[]],"told_about_tray":true}. The table uses 127 and 128,
    // so 128 levels in all are accepted and 129 are not.
    return R"({"deep":)"s + std::string(inner, '[') + std::string(inner, ']') + R"(,"told_about_tray":true})";
}

// The compact record followed by blanks, `size` bytes in all.
std::string padded_to(std::size_t size) {
    std::string text = R"({"told_about_tray":true})";
    // The record itself takes 24 bytes, and a smaller size would cut it. Blanks after the value
    // are allowed, so at one byte over the limit only the length can be the reason for refusal.
    text.resize(size, ' ');
    return text;
}

// raw goes in unescaped, so a case can supply escape sequences or broken UTF-8 bytes. An unescaped
// quote in it would end the string early.
std::string with_ignored_string(const std::string& raw) {
    return R"({"note":")" + raw + R"(","told_about_tray":true})";
}

struct ReadCase {
    const char* name;
    std::string content;
    bool expected;
};

// Every rejected case would read as true if it were accepted, so a lenient reader shows.
const std::vector<ReadCase> read_cases = {
    {"the written form", written_true, true},
    {"compact", R"({"told_about_tray":true})", true},
    {"all four whitespace characters around every token",
     " \t\n\r{ \t\n\r\"told_about_tray\" \t\n\r: \t\n\rtrue \t\n\r} \t\n\r", true},
    {"carriage-return line ends", "{\r\n  \"told_about_tray\": true\r\n}\r\n", true},
    {"explicit false", R"({"told_about_tray":false})", false},
    {"among other members", R"({"a":1,"told_about_tray":true,"b":[null,{"c":"d"}],"e":-0.5e+3,"f":""})",
     true},
    {"key missing", R"({"a":true})", false},
    {"other key repeated", R"({"a":1,"a":2,"told_about_tray":true})", true},
    {"key repeated inside an ignored object",
     R"({"x":{"told_about_tray":1,"told_about_tray":"y"},"told_about_tray":true})", true},
    {"key spelt with an escape", R"({"told\u005fabout_tray":true})", true},
    {"non-ASCII text in an ignored member",
     with_ignored_string("caf\xC3\xA9 \xE2\x9C\x93 \xF0\x9F\x98\x80 \xF4\x8F\xBF\xBF"), true},
    {"escaped surrogate pair", with_ignored_string(R"(\ud83d\ude00)"), true},
    {"integer beyond 64 bits", R"({"n":123456789012345678901234567890,"told_about_tray":true})", true},
    {"array holding true", "[ true ]", true},
    {"array holding false", "[false]", false},
    {"nesting at the limit", nested_under_ignored_member(127), true},
    {"a file of exactly the size limit", padded_to(shell::settings_size_limit), true},

    {"empty file", "", false},
    {"only whitespace", " \n", false},
    {"byte-order mark", "\xEF\xBB\xBF" + written_true, false},
    {"byte-order mark after whitespace", " \xEF\xBB\xBF" + written_true, false},
    {"form feed is not whitespace", "\f" + written_true, false},
    {"vertical tab is not whitespace", written_true + "\v", false},
    {"no-break space is not whitespace", "\xC2\xA0" + written_true, false},
    {"text after the value", written_true + "\nx", false},
    {"second value", written_true + "{}", false},
    {"NUL then text after the value", written_true + "\0x"s, false},
    {"NUL after the value", written_true + "\0"s, false},
    {"bare true", "true", false},
    {"bare string", R"("told_about_tray")", false},
    {"key twice", R"({"told_about_tray":true,"told_about_tray":true})", false},
    {"key twice, once escaped", R"({"told_about_tray":true,"told\u005fabout_tray":true})", false},
    {"string value", R"({"told_about_tray":"true"})", false},
    {"number value", R"({"told_about_tray":1,"x":true})", false},
    {"null value", R"({"told_about_tray":null})", false},
    {"array value", R"({"told_about_tray":[true]})", false},
    {"object value", R"({"told_about_tray":{"told_about_tray":true}})", false},
    {"empty array", "[]", false},
    {"array of two", "[true,true]", false},
    {"array with a second element of another type", "[true,1]", false},
    {"array holding an array", "[[true]]", false},
    {"array holding an object", R"([{"told_about_tray":true}])", false},
    {"trailing comma in an array", "[true,]", false},
    {"trailing comma in an object", R"({"told_about_tray":true,})", false},
    {"unterminated object", R"({"told_about_tray":true)", false},
    {"unquoted key", "{told_about_tray:true}", false},
    {"capitalised literal", R"({"told_about_tray":True})", false},
    {"block comment", "/* c */" + written_true, false},
    {"line comment", "// c\n" + written_true, false},
    {"malformed number in an ignored member", R"({"n":01,"told_about_tray":true})", false},
    {"raw tab in an ignored string", with_ignored_string("a\tb"), false},
    {"unknown escape in an ignored string", with_ignored_string(R"(\x)"), false},
    {"lone escaped surrogate in an ignored string", with_ignored_string(R"(\ud800)"), false},
    {"number overflowing a double in an ignored member", R"({"n":1e400,"told_about_tray":true})", false},
    {"invalid byte in an ignored string", with_ignored_string("\xFF"), false},
    {"stray continuation byte", with_ignored_string("\x80"), false},
    {"overlong two-byte form", with_ignored_string("\xC0\xAF"), false},
    {"overlong three-byte form", with_ignored_string("\xE0\x80\xAF"), false},
    {"encoded surrogate", with_ignored_string("\xED\xA0\x80"), false},
    {"overlong four-byte form", with_ignored_string("\xF0\x8F\xBF\xBF"), false},
    {"lead byte beyond the range", with_ignored_string("\xF5\x80\x80\x80"), false},
    {"beyond U+10FFFF", with_ignored_string("\xF4\x90\x80\x80"), false},
    {"truncated sequence", with_ignored_string("\xE2\x82"), false},
    {"truncated sequence at the end of the file", written_true + "\xE2\x82", false},
    {"nesting beyond the limit", nested_under_ignored_member(128), false},
    {"one byte over the size limit", padded_to(shell::settings_size_limit + 1), false},
};

TEST_F(SettingsFile, ReaderAcceptsOnlyWellFormedRecords) {
    for (const auto& c : read_cases) {
        SCOPED_TRACE(c.name);
        // Every case overwrites the same file, and the trace above names the case that failed.
        const auto path = put("settings.json", c.content);
        EXPECT_EQ(shell::load_settings(path).told_about_tray, c.expected);
    }
}

TEST_F(SettingsFile, AbsentOrUnreadableFileGivesDefaults) {
    EXPECT_FALSE(shell::load_settings(std::nullopt).told_about_tray);
    EXPECT_FALSE(shell::load_settings(dir / "missing.json").told_about_tray);
    // On Linux a folder can be opened for reading and only the read fails, so a successful open
    // does not prove that there is a file.
    fs::create_directory(dir / "folder.json");
    EXPECT_FALSE(shell::load_settings(dir / "folder.json").told_about_tray);
}

// Without the non-blocking open these would wait for a writer or reader that never comes.
TEST_F(SettingsFile, AFifoInTheFilesPlaceIsNeitherWaitedForNorWrittenTo) {
    const auto path = dir / "settings.json";
    ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
    EXPECT_FALSE(shell::load_settings(path).told_about_tray);

    // Nobody reading: the open fails at once.
    ASSERT_TRUE(shell::save_settings(path, written_true).has_value());
    // Somebody reading: it is still no file, and nothing reaches the reader.
    const int reader = ::open(path.c_str(), O_RDONLY | O_NONBLOCK);
    // A non-blocking open for reading succeeds with no writer present. Holding this end open lets
    // the next save get past its own open, so the refusal has to come from the check of the file
    // type.
    ASSERT_GE(reader, 0);
    const auto error = shell::save_settings(path, written_true);
    char byte;
    // Read only after the save has returned: 0 means no writer is left, -1 that one is open but
    // sent nothing, and 1 would mean that settings text got into the pipe.
    const auto got = ::read(reader, &byte, 1);
    ::close(reader);
    // This assertion comes after the close because its early return would otherwise leak the
    // descriptor.
    ASSERT_TRUE(error.has_value());
    EXPECT_NE(error->find("not a regular file"), std::string::npos) << *error;
    EXPECT_LE(got, 0);
    // The FIFO must still be there: a save that renamed a new file over it would fail here.
    EXPECT_TRUE(fs::is_fifo(path));
}

TEST_F(SettingsFile, ADeviceInTheFilesPlaceIsNotRead) {
    // /dev/zero never ends: reading it would fill the memory.
    fs::create_symlink("/dev/zero", dir / "settings.json");
    // The link must be judged by what it points to. Refusing every link would pass here but fail
    // the linked regular file below.
    EXPECT_FALSE(shell::load_settings(dir / "settings.json").told_about_tray);
    // A link to a regular file is read like the file.
    const auto real = put("real.json", written_true);
    fs::create_symlink(real, dir / "linked.json");
    EXPECT_TRUE(shell::load_settings(dir / "linked.json").told_about_tray);
}

TEST(SettingsPath, JoinsTheFileNameOntoAKnownFolder) {
    // No known folder gives no path, which load_settings and persist_settings both accept as
    // input.
    EXPECT_EQ(shell::settings_path(std::nullopt), std::nullopt);
    EXPECT_EQ(shell::settings_path(fs::path("/home/u/.config/uk.marlix.notes")),
              fs::path("/home/u/.config/uk.marlix.notes/settings.json"));
}

TEST_F(SettingsFile, WriterProducesTheExactTextAndReadsBack) {
    const auto told = shell::write_settings(Settings{true});
    EXPECT_EQ(told, written_true);
    EXPECT_EQ(told.size(), 29u);
    // A default-constructed record has not told about the tray, and the writer spells that out
    // instead of leaving the key out.
    EXPECT_EQ(shell::write_settings(Settings{}), "{\n  \"told_about_tray\": false\n}");

    // An empty result means success, and a value is the error text.
    ASSERT_EQ(shell::save_settings(dir / "settings.json", told), std::nullopt);
    EXPECT_TRUE(shell::load_settings(dir / "settings.json").told_about_tray);
}

TEST_F(SettingsFile, SaveReplacesTheWholeContent) {
    // The old content is over 200 bytes and the new one 29, so a write that did not truncate would
    // leave a tail that makes the file unreadable as a record.
    const auto path =
        put("settings.json", R"({"told_about_tray": false, "older": ")" + std::string(200, 'x') + "\"}");
    ASSERT_EQ(shell::save_settings(path, written_true), std::nullopt);
    EXPECT_EQ(contents(path), written_true);
    EXPECT_EQ(std::vector<fs::path>(fs::directory_iterator(dir), fs::directory_iterator()),
              std::vector<fs::path>{path})
        << "no temporary file is left beside it";
}

// Root may write anywhere permission bits forbid, so the unwritable places are ones no
// process can write: below a missing folder, below a file, and a folder in the file's place.
TEST_F(SettingsFile, SaveIntoAnUnwritablePlaceReportsAnError) {
    put("plain-file", "x");
    fs::create_directory(dir / "settings.json");
    // The first path also fixes the split of work: save_settings does not create a missing folder,
    // while persist_settings does.
    for (const auto& path :
         {dir / "missing" / "settings.json", dir / "plain-file" / "settings.json", dir / "settings.json"}) {
        SCOPED_TRACE(path.string());
        const auto error = shell::save_settings(path, written_true);
        ASSERT_TRUE(error.has_value());
        // The message has to name the path it failed on, whatever the system's own text is.
        EXPECT_NE(error->find(path.string()), std::string::npos) << *error;
    }
    // The file used as a parent folder must come through the failed save untouched.
    EXPECT_EQ(contents(dir / "plain-file"), "x");
}

TEST_F(SettingsFile, PersistCreatesMissingFoldersAndDropsOlderKeys) {
    // Two folder levels are missing here, so creating only the last one would not be enough.
    const auto fresh = dir / "config" / "uk.marlix.notes" / "settings.json";
    shell::persist_settings(fresh, Settings{true});
    EXPECT_EQ(contents(fresh), written_true);

    // The new file is written from the Settings value alone and not merged with the old text, so
    // "theme" disappears.
    const auto older = put("settings.json", R"({"theme":"dark","told_about_tray":false})");
    shell::persist_settings(older, Settings{true});
    EXPECT_EQ(contents(older), written_true);
}

TEST_F(SettingsFile, PersistIgnoresFailures) {
    put("plain-file", "x");
    // The folder cannot be created because its parent is a plain file. persist_settings returns
    // nothing, so the absence of an exception and the unchanged file are all there is to check.
    EXPECT_NO_THROW(shell::persist_settings(dir / "plain-file" / "sub" / "settings.json", Settings{true}));
    // With no path there is nowhere to write, and the call must simply return.
    EXPECT_NO_THROW(shell::persist_settings(std::nullopt, Settings{true}));
    EXPECT_EQ(contents(dir / "plain-file"), "x");
}

}  // namespace
