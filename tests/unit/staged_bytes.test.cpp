// Byte arrays the page uploads ahead of its call: what an upload request must bring, and how
// long and for whom its bytes wait.
#include "framework/bridge/staged_bytes.h"

#include <gtest/gtest.h>

#include <limits>

#include "framework/bridge/page_bridge.h"

namespace {

using framework::StagedBytes;

TEST(PageUpload, OnlyAKeyedPostThatGivesItsSizeIsAccepted) {
    const std::string key = framework::invoke_key();
    std::string near_key = key;
    near_key.back() = near_key.back() == '0' ? '1' : '0';
    const std::string too_large = std::to_string(std::numeric_limits<std::size_t>::max()) + "0";
    struct Case {
        const char* method;
        std::string query;
        const char* key;
        std::variant<std::size_t, std::string> expected;
    } cases[] = {
        {"POST", "size=52428800", key.c_str(), std::size_t{52428800}},
        {"POST", "size=0", key.c_str(), std::size_t{0}},
        {"GET", "size=3", key.c_str(), std::string("an upload must be a POST request")},
        {"post", "size=3", key.c_str(), std::string("an upload must be a POST request")},
        {"POST", "size=3", nullptr, std::string("invalid invoke key")},
        {"POST", "size=3", near_key.c_str(), std::string("invalid invoke key")},
        {"POST", "size=3", "", std::string("invalid invoke key")},
        {"POST", "", key.c_str(), std::string("an upload must give its size")},
        {"POST", "size=", key.c_str(), std::string("an upload must give its size")},
        {"POST", "size=-3", key.c_str(), std::string("an upload must give its size")},
        {"POST", "size=3&x=1", key.c_str(), std::string("an upload must give its size")},
        {"POST", "size=" + too_large, key.c_str(), std::string("the upload is too large")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(framework::check_page_upload(c.method, c.query, c.key), c.expected)
            << c.method << " ?" << c.query;
}

TEST(PageUpload, OnlyTheUploadPathIsAnUpload) {
    EXPECT_TRUE(framework::is_page_upload(framework::page_upload_path));
    for (const char* path : {"/", "/index.html", "/__shell/bytes/", "/__shell/Bytes", "/__shell"})
        EXPECT_FALSE(framework::is_page_upload(path)) << path;
}

TEST(StagedBytes, AnUploadIsTakenOnceByItsOwnWindow) {
    StagedBytes uploads;
    const auto now = StagedBytes::Clock::now();
    const std::string token = uploads.stage("main", {1, 2, 3}, now);
    EXPECT_EQ(token.size(), 32u);
    EXPECT_NE(uploads.stage("main", {4}, now), token);
    EXPECT_EQ(uploads.take(token, "signin", now), std::nullopt);
    EXPECT_EQ(uploads.take(token.substr(1), "main", now), std::nullopt);
    EXPECT_EQ(uploads.take(token, "main", now), (std::vector<std::uint8_t>{1, 2, 3}));
    EXPECT_EQ(uploads.take(token, "main", now), std::nullopt);
    EXPECT_EQ(uploads.waiting(), 1u);
}

TEST(StagedBytes, AnUploadWhoseCallNeverComesIsDropped) {
    StagedBytes uploads;
    const auto start = StagedBytes::Clock::now();
    const auto lifetime = framework::staged_bytes_lifetime;
    const std::string late = uploads.stage("main", {1}, start);
    const std::string kept = uploads.stage("main", {2}, start + lifetime / 2);
    EXPECT_EQ(uploads.take(late, "main", start + lifetime), std::nullopt);
    EXPECT_EQ(uploads.take(kept, "main", start + lifetime), (std::vector<std::uint8_t>{2}));
    uploads.stage("main", {3}, start);
    uploads.drop_expired(start + lifetime);
    EXPECT_EQ(uploads.waiting(), 0u);
}

}  // namespace
