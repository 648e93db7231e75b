// The feed's cache files on a real folder.
#include <kuv/piece-corvane/feed_cache.hpp>

#include <kuv/testing/scoped_env.hpp>

#include <gtest/gtest.h>

#include <fstream>

namespace {

namespace fs = std::filesystem;
using namespace kuv::corvane;

// The span only borrows the text; the literals passed by the tests live for the whole run.
std::span<const std::uint8_t> bytes_of(std::string_view text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// A file that cannot be opened reads as empty text, so this alone does not tell a missing file
// from an empty one.
std::string read_text(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

void write_text(const fs::path& path, std::string_view text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

TEST(FeedCache, TheFolderFollowsTheCacheDirectory) {
    kuv::testing::ScopedEnv env{{"XDG_CACHE_HOME", "/nowhere/cache"}, {"KUV_APP_ID", "dev.test.app"}};
    EXPECT_EQ(feed_cache_folder(), fs::path("/nowhere/cache/dev.test.app/corvane"));
}

TEST(FeedCache, IconFilesAreNamedByTheAddressHash) {
    // FNV-1a 64 of "a" is af63dc4c8601ec8c; of "" the offset basis.
    EXPECT_EQ(icon_cache_path("/c", "a"), fs::path("/c/icons/af63dc4c8601ec8c"));
    EXPECT_EQ(icon_cache_path("/c", ""), fs::path("/c/icons/cbf29ce484222325"));
}

TEST(FeedCache, ValidatorsRoundTripWithoutLineBreaks) {
    kuv::testing::TempDir dir;
    // The file keeps one value per line, so a line break inside the tag would push the second
    // value out of place. It is removed on writing, and the absent date becomes an empty line that
    // reads back as nothing.
    ASSERT_TRUE(store_validators(dir.path(), {"\"e\r\nt\"", std::nullopt}));
    EXPECT_EQ(read_text(dir.path() / "apps.validators"), "\"et\"\n\n");
    EXPECT_EQ(read_validators(dir.path()), (kuv::http::Validators{"\"et\"", std::nullopt}));

    // Line ends with a carriage return are accepted, and anything after the second line is
    // ignored.
    write_text(dir.path() / "apps.validators", "W/\"x\"\r\nMon, 01 Jan 2026 00:00:00 GMT\r\nignored\n");
    EXPECT_EQ(read_validators(dir.path()),
              (kuv::http::Validators{"W/\"x\"", "Mon, 01 Jan 2026 00:00:00 GMT"}));
    // These bytes are not valid UTF-8. Unreadable content and, below, a missing file both read as
    // no validators and not as an error.
    write_text(dir.path() / "apps.validators", "\xff\xfe\n");
    EXPECT_EQ(read_validators(dir.path()), kuv::http::Validators{});
    fs::remove(dir.path() / "apps.validators");
    EXPECT_EQ(read_validators(dir.path()), kuv::http::Validators{});
}

TEST(FeedCache, AtomicWritesCreateFoldersAndLeaveNoTemporaryFiles) {
    kuv::testing::TempDir dir;
    // Neither of the two parent folders exists yet, so the first write must create them; the
    // second replaces an existing file.
    const fs::path target = dir.path() / "corvane" / "icons" / "0123456789abcdef";
    ASSERT_TRUE(write_file_atomically(target, bytes_of("first")));
    ASSERT_TRUE(write_file_atomically(target, bytes_of("second")));
    EXPECT_EQ(read_text(target), "second");
    // One entry means that the target is there and no temporary file is left beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(target.parent_path()), fs::directory_iterator()), 1);
}

TEST(FeedCache, AFailedWriteKeepsTheOldFileAndReportsTheError) {
    kuv::testing::TempDir dir;
    const fs::path target = dir.path() / "apps.json";
    write_text(target, "old");
    fs::create_directory(dir.path() / "blocked");
    write_text(dir.path() / "blocked" / "file", "x");
    // A target that is a non-empty folder cannot be replaced by a file.
    EXPECT_FALSE(write_file_atomically(dir.path() / "blocked", bytes_of("new")));
    // A parent that is a file cannot hold anything.
    EXPECT_FALSE(write_file_atomically(target / "inner", bytes_of("new")));
    EXPECT_EQ(read_text(target), "old");
    // Only "apps.json" and "blocked" remain, so the failed writes have left nothing behind either.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 2);
}

TEST(FeedCache, PruningKeepsTheIconsOfEveryAppWithAnAddress) {
    kuv::testing::TempDir dir;
    FeedApp kept;
    kept.icon = "https://example.org/kept.png";
    // An app without an address protects no file and must not upset the pruning.
    FeedApp without_icon;
    write_text(icon_cache_path(dir.path(), *kept.icon), "k");
    write_text(icon_cache_path(dir.path(), "https://example.org/stale.png"), "s");
    // Not an icon name at all; pruning clears whatever in the folder belongs to no listed address.
    write_text(dir.path() / "icons" / "stray.tmp", "t");
    write_text(dir.path() / "apps.json", "{}");
    prune_icon_cache(dir.path(), {kept, without_icon});
    EXPECT_TRUE(fs::exists(icon_cache_path(dir.path(), *kept.icon)));
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path() / "icons"), fs::directory_iterator()), 1);
    EXPECT_TRUE(fs::exists(dir.path() / "apps.json"));
}

}  // namespace
