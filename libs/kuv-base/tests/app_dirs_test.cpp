/*
 * Checks how the application identifier becomes a directory name, how the data, cache and config
 * directories are chosen from environment variables, and how missing directories are created. Most
 * cases hand the library a reader over a map, so the variables of the machine running the tests
 * play no part. One test changes the process environment instead, through a ScopedEnv that puts
 * the old values back. The recovery hook test works on state shared by the whole process.
 */
#include <kuv/base/app_dirs.hpp>
#include <kuv/testing/scoped_env.hpp>

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sys/stat.h>

namespace {

using kuv::DirKind;
using Env = std::map<std::string, std::string>;

// The lambda holds its own copy of the map, so the reader stays usable after a temporary such as
// the one in reader_of({}) is gone.
kuv::env::Reader reader_of(const Env& env) {
    return [env](const std::string& name) -> std::optional<std::string> {
        auto it = env.find(name);
        // An absent name gives nullopt and an entry with empty text gives an empty string, so a
        // case can tell unset from set but empty.
        if (it == env.end()) return std::nullopt;
        return it->second;
    };
}

TEST(AppId, SanitizeMakesADirectoryName) {
    struct Case { std::string input; std::string expected; };
    // Separators, reserved characters and controls each become one underscore, and Unicode spaces
    // at the ends are trimmed. An empty result, "." or ".." falls back to kuv-app, since none of
    // them names a folder of its own; "..." does, so it stays.
    const Case cases[] = {
        {"org/x:y", "org_x_y"},
        {"a\"b*c<d>e?f\\g|h", "a_b_c_d_e_f_g_h"},
        {"  ", "kuv-app"},
        {"..", "kuv-app"},
        {".", "kuv-app"},
        {"...", "..."},
        {"", "kuv-app"},
        {" \u3000id\u00A0 ", "id"},
        {"\tid", "_id"},            // replaced before trimming, so it stays
        {"a\x7f" "b", "a_b"},
        {"a\u0085b", "a_b"},         // C1 control
        {"caf\u00e9.app", "caf\u00e9.app"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        EXPECT_EQ(kuv::sanitize_app_id(c.input), c.expected);
    }
}

TEST(AppId, ComesFromKuvAppIdOrTheDefault) {
    EXPECT_EQ(kuv::app_id(reader_of({})), "dev.tamberly.kuv.app");
    EXPECT_EQ(kuv::app_id(reader_of({{"KUV_APP_ID", ""}})), "dev.tamberly.kuv.app");
    // These two bytes are not valid UTF-8, and such a value counts as unset.
    EXPECT_EQ(kuv::app_id(reader_of({{"KUV_APP_ID", "\xff\xfe"}})), "dev.tamberly.kuv.app");
    EXPECT_EQ(kuv::app_id(reader_of({{"KUV_APP_ID", "org/x:y"}})), "org_x_y");
    EXPECT_EQ(kuv::raw_app_id(reader_of({{"KUV_APP_ID", "org/x:y"}})), "org/x:y");
}

TEST(AppDir, OnlyAbsolutePathsCount) {
    struct Case {
        const char* name;
        Env env;
        std::optional<std::string> data, cache, config;
    };
    // KUV_DATA_DIR is used as it stands and carries cache and config below it, while the XDG and
    // HOME folders get the identifier appended. With KUV_DATA_DIR=/d/ and KUV_CACHE_DIR=/c, only
    // the cache moves to /c and config stays at /d/config.
    const Case cases[] = {
        {"KUV_DATA_DIR without identifier", {{"KUV_DATA_DIR", "/d"}, {"HOME", "/home/u"}},
         "/d", "/d/cache", "/d/config"},
        {"KUV_CACHE_DIR wins for the cache", {{"KUV_DATA_DIR", "/d/"}, {"KUV_CACHE_DIR", "/c"}},
         "/d/", "/c", "/d/config"},
        {"relative KUV_DATA_DIR skipped", {{"KUV_DATA_DIR", "d"}, {"HOME", "/home/u"}},
         "/home/u/.local/share/id", "/home/u/.cache/id", "/home/u/.config/id"},
        {"XDG variables append the identifier",
         {{"XDG_DATA_HOME", "/x/data"}, {"XDG_CACHE_HOME", "/x/cache/"}, {"XDG_CONFIG_HOME", "/x/config"}},
         "/x/data/id", "/x/cache/id", "/x/config/id"},
        {"relative XDG_CONFIG_HOME ignored", {{"XDG_CONFIG_HOME", "config"}, {"HOME", "/home/u/"}},
         "/home/u/.local/share/id", "/home/u/.cache/id", "/home/u/.config/id"},
        {"empty values skipped", {{"KUV_DATA_DIR", ""}, {"KUV_CACHE_DIR", ""}, {"HOME", "/h"}},
         "/h/.local/share/id", "/h/.cache/id", "/h/.config/id"},
        {"nothing absolute", {{"HOME", "home"}, {"XDG_DATA_HOME", "x"}}, std::nullopt, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto reader = reader_of(c.env);
        // Compared as text because path equality ignores repeated separators: /x/cache//id would
        // equal /x/cache/id as a path.
        auto as_text = [](const std::optional<std::filesystem::path>& p) {
            return p ? std::optional<std::string>(p->string()) : std::nullopt;
        };
        EXPECT_EQ(as_text(kuv::app_dir(DirKind::Data, "id", reader)), c.data);
        EXPECT_EQ(as_text(kuv::app_dir(DirKind::Cache, "id", reader)), c.cache);
        EXPECT_EQ(as_text(kuv::app_dir(DirKind::Config, "id", reader)), c.config);
    }
}

TEST(AppDir, ProcessEnvironmentIsReadOnEveryCall) {
    kuv::testing::TempDir dir;
    // KUV_DATA_DIR has to be unset here, as it would be taken before XDG_DATA_HOME.
    kuv::testing::ScopedEnv env{{"KUV_DATA_DIR", std::nullopt}, {"KUV_CACHE_DIR", std::nullopt},
                                {"XDG_DATA_HOME", dir.path().string()}, {"KUV_APP_ID", "org/x:y"}};
    EXPECT_EQ(kuv::data_dir(), dir.path() / "org_x_y");
    // Nothing is reinitialised between the two calls, so an identifier cached by the first would
    // still give org_x_y.
    env.set("KUV_APP_ID", "other");
    EXPECT_EQ(kuv::data_dir(), dir.path() / "other");
}

TEST(PrivateDirs, CreatesMissingDirectoriesForTheUserOnly) {
    kuv::testing::TempDir dir;
    auto target = dir.path() / "a" / "b";
    ASSERT_TRUE(kuv::create_private_dirs(target).has_value());
    // The parent made on the way is checked too, not just the last folder.
    for (auto path : {dir.path() / "a", target}) {
        struct stat info {};
        ASSERT_EQ(::stat(path.c_str(), &info), 0);
        // The mask drops the file type bits that st_mode also carries.
        EXPECT_EQ(info.st_mode & 0777, 0700u) << path;
    }
    EXPECT_TRUE(kuv::create_private_dirs(target).has_value());  // existing is fine

    // A regular file in the middle of the path makes creation fail whatever rights the test runs
    // with.
    std::ofstream(dir.path() / "file") << "x";
    auto result = kuv::create_private_dirs(dir.path() / "file" / "sub");
    ASSERT_FALSE(result.has_value());
    EXPECT_NE(result.error().find("cannot create directory"), std::string::npos);
}

void first_hook() {}
void second_hook() {}

TEST(RecoveryHook, FirstOneStays) {
    kuv::set_recovery_hook(&first_hook);
    kuv::set_recovery_hook(&second_hook);
    // Holds only if nothing in this process registered a hook earlier, because a later call does
    // not replace the first.
    EXPECT_EQ(kuv::recovery_hook(), &first_hook);
}

} // namespace
