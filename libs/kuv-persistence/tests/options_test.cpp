/*
 * Checks how app_data turns a bare file name into container options that point into a per-app data
 * directory. The cases cover a refused name, a directory that gets created, an environment that
 * offers no directory, and a directory that cannot be created. Each environment change is held by
 * a ScopedEnv in the test body.
 */
#include <kuv/persistence/options.hpp>
#include <kuv/testing/scoped_env.hpp>

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

namespace kuv::persistence {
namespace {

TEST(AppData, RefusesNamesThatArePaths) {
    // "a..b" has no separator and is still refused, as is the empty name. The whole error is
    // compared, so the message must repeat the name unchanged.
    for (const std::string name : {"a/b", "a\\b", "..", "a..b", ""}) {
        SCOPED_TRACE(name);
        auto options = app_data(name);
        ASSERT_FALSE(options);
        EXPECT_EQ(options.error(),
                  (PersistenceError{PersistenceErrorKind::Unsupported, "app_data takes a file name, not a path: " + name}));
    }
}

TEST(AppData, CreatesThePrivateDataDirectory) {
    kuv::testing::TempDir dir;
    // Neither "deep" nor "data" exists yet, so the missing parent directory has to be created too.
    const auto data = dir.path() / "deep" / "data";
    kuv::testing::ScopedEnv env{{"KUV_DATA_DIR", data.string()}, {"KUV_APP_ID", "org.example.test"}};
    auto options = app_data("ostrel-v1.sqlite");
    ASSERT_TRUE(options) << options.error().to_string();
    ASSERT_TRUE(options->path);
    EXPECT_EQ(options->path->filename(), "ostrel-v1.sqlite");
    ASSERT_TRUE(std::filesystem::is_directory(options->path->parent_path()));
    struct stat info {};
    ASSERT_EQ(::stat(options->path->parent_path().c_str(), &info), 0);
    // The mask drops the file type bits that st_mode also carries, leaving only the permissions:
    // full access for the owner, none for group and others.
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    EXPECT_EQ(options->busy_timeout, 5000u);
    EXPECT_TRUE(options->wal && options->foreign_keys && !options->key && !options->observer && !options->on_open);
}

TEST(AppData, NoDataDirectory) {
    kuv::testing::ScopedEnv env{{"KUV_DATA_DIR", std::nullopt}, {"XDG_DATA_HOME", std::nullopt}, {"HOME", std::nullopt}};
    auto options = app_data("x.sqlite");
    ASSERT_FALSE(options);
    EXPECT_EQ(options.error(), (PersistenceError{PersistenceErrorKind::Unsupported, "no per-app data directory on this target"}));
}

TEST(AppData, DirectoryThatCannotBeCreated) {
    kuv::testing::TempDir dir;
    // A regular file stands where a parent directory is needed. Creation then fails even for a
    // privileged user, which a directory without write permission would not ensure.
    const auto blocker = dir.path() / "file";
    std::ofstream(blocker) << "x";
    kuv::testing::ScopedEnv env{{"KUV_DATA_DIR", (blocker / "data").string()}};
    auto options = app_data("x.sqlite");
    ASSERT_FALSE(options);
    EXPECT_EQ(options.error().kind, PersistenceErrorKind::Driver);
    EXPECT_TRUE(options.error().message.starts_with("creating ")) << options.error().message;
}

} // namespace
} // namespace kuv::persistence
