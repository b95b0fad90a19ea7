// "save_file": the cleaned name offered in the dialog, cancelling, and the whole-file write with
// its error texts.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "command_app.h"
#include "framework/bridge/staged_bytes.h"
#include "shell/save_file.h"

namespace {

namespace fs = std::filesystem;
using command_test::CommandApp;
using nlohmann::json;

// Gives each test its own temporary folder on top of the command application. A test calls save(),
// answers the dialog through record, then waits with answered() before it looks at the disk.
class SaveFile : public CommandApp {
protected:
    void SetUp() override {
        CommandApp::SetUp();
        std::string pattern = (fs::temp_directory_path() / "save-file-XXXXXX").string();
        // mkdtemp replaces the X characters inside pattern's own buffer, so pattern holds the real
        // path afterwards. If it fails, folder stays empty and TearDown's remove_all has nothing
        // to remove.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder = pattern;
    }
    void TearDown() override {
        CommandApp::TearDown();
        // The error_code overload does not report a failed clean-up by throwing, so leftovers
        // cannot fail a test.
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }

    // Returns as soon as a dialog is open or the answer is there, since a refused call never opens
    // one. Any open dialog satisfies the wait, so a test that needs a second dialog at the same
    // time must use call() and its own condition.
    std::shared_ptr<command_test::Answer> save(const std::string& name, json bytes) {
        auto answer = call("save_file", {{"name", name}, {"bytes", std::move(bytes)}});
        EXPECT_TRUE(run_until([&] { return record->dialog.open_dialogs() > 0 || answer->ready(); }));
        return answer;
    }

    // Reads raw bytes, with no whitespace skipped. A missing file also gives an empty string, so a
    // test for an empty file must check that it exists.
    static std::string contents(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    fs::path folder;
};

// Characters are dropped, not replaced: "Meeting 10: notes.zip" loses only its colon. Dots,
// control characters, outer spaces, a device name such as CON and UTF-8 bytes stay, and the result
// may be empty.
TEST(CleanFileName, RemovesTheNineCharactersAndNothingElse) {
    struct Case {
        const char* name;
        const char* offered;
    } cases[] = {
        {"a\\b/c:d*e?f\"g<h>i|j.zip", "abcdefghij.zip"},
        {"Meeting 10: notes.zip", "Meeting 10 notes.zip"},
        {"Notes 2024/05/01.zip", "Notes 20240501.zip"},
        {"...", "..."},
        {"tab\there\nline", "tab\there\nline"},
        {"///", ""},
        {"", ""},
        {" CON .zip ", " CON .zip "},
        {"Caf\xC3\xA9 \xE2\x9C\x93.zip", "Caf\xC3\xA9 \xE2\x9C\x93.zip"},
    };
    for (const auto& c : cases) EXPECT_EQ(shell::clean_file_name(c.name), c.offered) << c.name;
}

TEST_F(SaveFile, OffersTheCleanedNameAndWritesTheBytes) {
    auto answer = save("a\\b/c:d*e?f\"g<h>i|j.zip", {80, 75, 3, 4, 0, 255});
    ASSERT_EQ(record->dialog.shown(), std::vector<std::string>{"abcdefghij.zip"});
    EXPECT_FALSE(answer->ready());  // the task waits for the user
    ASSERT_TRUE(record->dialog.choose((folder / "abcdefghij.zip").string()));
    EXPECT_TRUE(answered(answer).ok());
    EXPECT_EQ(answer->value(), nullptr);
    // The explicit length 6 is needed because the text holds a NUL, at which a plain literal would
    // end after four bytes.
    EXPECT_EQ(contents(folder / "abcdefghij.zip"), std::string("PK\x03\x04\x00\xFF", 6));
}

// The cleaned name is empty here, which must neither refuse the call nor skip the dialog.
TEST_F(SaveFile, ANameOfOnlySlashesStillOpensTheDialog) {
    auto answer = save("////", {1});
    EXPECT_EQ(record->dialog.shown(), std::vector<std::string>{""});
    record->dialog.answer(std::nullopt);
    EXPECT_EQ(answered(answer).value(), nullptr);
}

// Cancelling gives the same successful null as a finished save, so only the empty folder tells the
// two apart.
TEST_F(SaveFile, CancellingAnswersNullAndWritesNothing) {
    auto answer = save("export.zip", {1, 2, 3});
    ASSERT_TRUE(record->dialog.answer(std::nullopt));
    EXPECT_TRUE(answered(answer).ok());
    EXPECT_EQ(answer->value(), nullptr);
    EXPECT_TRUE(fs::is_empty(folder));
}

TEST_F(SaveFile, ReplacesTheWholeOfAnExistingFile) {
    auto path = folder / "old.zip";
    // The temporary stream is closed at the end of this statement, so the ten bytes are on disk
    // before the save. Writing three bytes without truncating would leave "3456789" behind them.
    std::ofstream(path, std::ios::binary) << "0123456789";
    auto answer = save("old.zip", {7, 8, 9});
    record->dialog.choose(path.string());
    EXPECT_EQ(answered(answer).value(), nullptr);
    EXPECT_EQ(fs::file_size(path), 3u);
    EXPECT_EQ(contents(path), "\x07\x08\x09");
}

TEST_F(SaveFile, AnEmptyArrayWritesAnEmptyFile) {
    auto answer = save("empty.zip", json::array());
    record->dialog.choose((folder / "empty.zip").string());
    EXPECT_EQ(answered(answer).value(), nullptr);
    // Checked first because file_size throws for a missing file.
    ASSERT_TRUE(fs::exists(folder / "empty.zip"));
    EXPECT_EQ(fs::file_size(folder / "empty.zip"), 0u);
}

// 256 is the first value that does not fit a byte. Validation comes before the dialog, so save()
// returns here because the answer is ready.
TEST_F(SaveFile, AByteOutOfRangeIsRefusedBeforeAnyDialog) {
    auto answer = save("a.zip", {1, 256});
    EXPECT_EQ(answered(answer).value(),
              "invalid args `bytes` for command `save_file`: invalid value: integer `256`, expected a byte "
              "from 0 to 255");
    EXPECT_TRUE(record->dialog.shown().empty());
}

TEST_F(SaveFile, WriteFailuresAnswerTheSystemsMessageAndNumber) {
    struct Case {
        fs::path path;
        const char* error;
    } cases[] = {
        {folder / "gone" / "a.zip", "No such file or directory (os error 2)"},
        {folder, "Is a directory (os error 21)"},
        // Opening succeeds; the write itself fails, and must not pass as saved.
        {"/dev/full", "No space left on device (os error 28)"},
    };
    // Each message pairs the system's text with its errno: 2 for the folder never created, 21 for
    // a folder as target, 28 for the full device. Three bytes fit in a stream buffer, so with
    // buffered output the last error would appear only at the flush or close.
    for (const auto& c : cases) {
        auto answer = save("a.zip", {1, 2, 3});
        record->dialog.choose(c.path.string());
        const auto& a = answered(answer);
        EXPECT_FALSE(a.ok()) << c.path;
        EXPECT_EQ(a.value(), c.error);
    }
}

TEST_F(SaveFile, ALocationThatIsNoLocalPathIsRefused) {
    auto answer = save("a.zip", {1});
    // The location has no local path, only a URI, and the call must answer with an error text
    // instead of trying to write.
    record->dialog.answer(framework::SaveLocation{std::nullopt, "sftp://host/a.zip"});
    EXPECT_EQ(answered(answer).value(), "URL is not a valid path");
}

// The page's bridge uploads a byte array first and names it in the call's "staged".
TEST_F(SaveFile, UploadedBytesAreWrittenExactly) {
    std::vector<std::uint8_t> bytes(3 * 1024 * 1024 + 7);
    // Bytes run 7, 38, 69 and so on, wrapping at 256. As 31 is odd, any 256 bytes in a row hold
    // every value once, NUL included, so a lost or altered byte shows. The size, 7 over 3 MiB,
    // leaves an uneven tail.
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 31 + 7);
    auto answer = std::make_shared<command_test::Answer>();
    // The upload must come before the call, which carries only this token. "staged" files it under
    // "bytes", the argument it stands in for, and "args" holds just the name.
    const std::string token = command_test::upload("main", bytes);
    framework::handle_page_message(
        *app, {"main", command_test::app_page},
        json{{"cmd", "save_file"},
             {"key", framework::invoke_key()},
             {"args", {{"name", "big.bin"}}},
             {"staged", {{"bytes", token}}}}
            .dump(),
        framework::InvokeResolver([answer](bool ok, json v) { answer->set(ok, std::move(v)); }));
    ASSERT_TRUE(run_until([&] { return record->dialog.open_dialogs() > 0; }));
    EXPECT_EQ(record->dialog.shown(), std::vector<std::string>{"big.bin"});
    record->dialog.choose((folder / "big.bin").string());
    EXPECT_EQ(answered(answer).value(), nullptr);
    EXPECT_EQ(contents(folder / "big.bin"), std::string(bytes.begin(), bytes.end()));
}

TEST_F(SaveFile, TwoSavesEachHaveTheirOwnDialog) {
    auto first = save("one.zip", {1});
    // save() would return at once because the first dialog is still open, so this waits for two.
    // The sizes of one and two bytes then show that neither request got the other's path or data.
    auto second = call("save_file", {{"name", "two.zip"}, {"bytes", {2, 2}}});
    ASSERT_TRUE(run_until([&] { return record->dialog.open_dialogs() == 2; }));
    record->dialog.choose((folder / "one.zip").string());
    record->dialog.choose((folder / "two.zip").string());
    EXPECT_EQ(answered(first).value(), nullptr);
    EXPECT_EQ(answered(second).value(), nullptr);
    EXPECT_EQ(fs::file_size(folder / "one.zip"), 1u);
    EXPECT_EQ(fs::file_size(folder / "two.zip"), 2u);
}

}  // namespace
