// Byte arrays the page uploads ahead of its call: what an upload request must bring, how the
// pieces add up, and how long and for whom the bytes wait.
#include "framework/bridge/staged_bytes.h"

#include <gtest/gtest.h>

#include <limits>

#include "framework/bridge/page_bridge.h"

namespace {

using framework::StagedBytes;
using framework::UploadOpening;
using framework::UploadPiece;
using Bytes = std::vector<std::uint8_t>;

TEST(PageUpload, OnlyAKeyedPostOfOneOfTheTwoFormsIsAccepted) {
    const std::string key = framework::invoke_key();
    std::string near_key = key;
    near_key.back() = near_key.back() == '0' ? '1' : '0';
    const std::string too_large = std::to_string(std::numeric_limits<std::size_t>::max()) + "0";
    const std::string malformed = "an upload must give its size, or its token and offset";
    struct Case {
        const char* method;
        std::string query;
        const char* key;
        std::variant<UploadOpening, UploadPiece, std::string> expected;
    } cases[] = {
        {"POST", "size=52428800", key.c_str(), UploadOpening{52428800}},
        {"POST", "size=0", key.c_str(), UploadOpening{0}},
        {"POST", "token=ab12&at=4194304", key.c_str(), UploadPiece{"ab12", 4194304}},
        {"GET", "size=3", key.c_str(), std::string("an upload must be a POST request")},
        {"post", "size=3", key.c_str(), std::string("an upload must be a POST request")},
        {"POST", "size=3", nullptr, std::string("invalid invoke key")},
        {"POST", "size=3", near_key.c_str(), std::string("invalid invoke key")},
        {"POST", "size=3", "", std::string("invalid invoke key")},
        {"POST", "", key.c_str(), malformed},
        {"POST", "size=", key.c_str(), malformed},
        {"POST", "size=-3", key.c_str(), malformed},
        {"POST", "size=3&x=1", key.c_str(), malformed},
        {"POST", "size=" + too_large, key.c_str(), malformed},
        {"POST", "token=ab12", key.c_str(), malformed},
        {"POST", "token=&at=0", key.c_str(), malformed},
        {"POST", "at=0&token=ab12", key.c_str(), malformed},
        {"POST", "token=ab12&at=1.5", key.c_str(), malformed},
        {"POST", "token=ab12&at=0&size=3", key.c_str(), malformed},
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

TEST(StagedBytes, PiecesAddUpInOrderToTheAnnouncedSize) {
    StagedBytes uploads;
    const auto now = StagedBytes::Clock::now();
    const std::string token = uploads.open("main", 5, now).value();
    const Bytes first{1, 2}, rest{3, 4, 5}, extra{6};
    EXPECT_EQ(uploads.missing(token, "main", now), 5u);
    EXPECT_EQ(uploads.append(token, "main", 2, rest.data(), rest.size(), now),
              "the upload's pieces are out of order");
    EXPECT_EQ(uploads.append(token, "main", 0, first.data(), first.size(), now), std::nullopt);
    EXPECT_EQ(uploads.append(token, "main", 0, first.data(), first.size(), now),
              "the upload's pieces are out of order");
    EXPECT_EQ(uploads.append(token, "signin", 2, rest.data(), rest.size(), now), "the upload is not waiting");
    EXPECT_EQ(uploads.missing(token, "main", now), 3u);
    EXPECT_EQ(uploads.append(token, "main", 2, rest.data(), rest.size(), now), std::nullopt);
    EXPECT_EQ(uploads.append(token, "main", 5, extra.data(), extra.size(), now),
              "the upload is larger than its size");
    EXPECT_EQ(uploads.take(token, "main", now), (Bytes{1, 2, 3, 4, 5}));
}

TEST(StagedBytes, AnUploadIsTakenOnceAndOnlyWholeByItsOwnWindow) {
    StagedBytes uploads;
    const auto now = StagedBytes::Clock::now();
    const Bytes bytes{1, 2, 3};
    const std::string token = uploads.open("main", 3, now).value();
    EXPECT_EQ(token.size(), 32u);
    uploads.append(token, "main", 0, bytes.data(), bytes.size(), now);
    EXPECT_EQ(uploads.take(token, "signin", now), std::nullopt);
    EXPECT_EQ(uploads.take(token.substr(1), "main", now), std::nullopt);
    EXPECT_EQ(uploads.take(token, "main", now), bytes);
    EXPECT_EQ(uploads.take(token, "main", now), std::nullopt);
    // One still lacking bytes is no file to hand on, and is not kept either.
    const std::string partial = uploads.open("main", 3, now).value();
    EXPECT_NE(partial, token);
    EXPECT_EQ(uploads.take(partial, "main", now), std::nullopt);
    EXPECT_EQ(uploads.waiting(), 0u);
    EXPECT_EQ(uploads.open("main", std::numeric_limits<std::size_t>::max(), now), std::nullopt);
    EXPECT_EQ(uploads.take(uploads.open("main", 0, now).value(), "main", now), Bytes{});
}

TEST(StagedBytes, AnUploadLeftAloneForItsLifetimeIsDropped) {
    StagedBytes uploads;
    const auto start = StagedBytes::Clock::now();
    const auto lifetime = framework::staged_bytes_lifetime;
    const Bytes piece{7};
    const std::string idle = uploads.open("main", 2, start).value();
    const std::string busy = uploads.open("main", 2, start).value();
    // A piece keeps an upload alive: a slow one is not lost halfway.
    EXPECT_EQ(uploads.append(busy, "main", 0, piece.data(), piece.size(), start + lifetime / 2),
              std::nullopt);
    EXPECT_EQ(uploads.missing(idle, "main", start + lifetime), std::nullopt);
    EXPECT_EQ(uploads.append(busy, "main", 1, piece.data(), piece.size(), start + lifetime), std::nullopt);
    EXPECT_EQ(uploads.take(busy, "main", start + lifetime), (Bytes{7, 7}));
    uploads.open("main", 1, start);
    uploads.drop_expired(start + lifetime);
    EXPECT_EQ(uploads.waiting(), 0u);
}

}  // namespace
