#include <kuv/part-preferences/file_store.hpp>
#include <kuv/part-preferences/typed.hpp>

#include <kuv/base/log.hpp>
#include <kuv/testing/fresh_thread.hpp>
#include <kuv/testing/scoped_env.hpp>

#include <kuv/testing/file_bytes.hpp>
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace kuv::preferences {
namespace {

using kuv::testing::on_fresh_thread;
namespace fs = std::filesystem;

constexpr Preference<ColorScheme> appearance{"kuv.appearance", [] { return ColorScheme::FollowSystem; }, "KUV_THEME"};
constexpr Preference<std::string> locale{"kuv.locale", [] { return std::string(); }, "KUV_LOCALE"};
constexpr Preference<std::string> note{"test.note", [] { return std::string("default"); }};

class TypedPreferencesTest : public ::testing::Test {
protected:
    std::string file_text() const { return kuv::testing::file_bytes(dir.path() / "test.app.store"); }
    void write_file(std::string_view text) const {
        std::ofstream(dir.path() / "test.app.store", std::ios::binary) << text;
    }

    kuv::testing::TempDir dir;
    kuv::testing::ScopedEnv env{{"KUV_PREFS_DIR", dir.path().string()}, {"KUV_APP_ID", "test.app"},
                                {"KUV_THEME", std::nullopt}, {"KUV_LOCALE", std::nullopt}};
};

TEST_F(TypedPreferencesTest, StoresOnlyValuesOtherThanTheDefault) {
    on_fresh_thread([&] {
        auto scheme = appearance.signal();
        EXPECT_EQ(scheme.get_untracked(), ColorScheme::FollowSystem);
        EXPECT_FALSE(fs::exists(dir.path() / "test.app.store"));  // creating a signal writes nothing
        appearance.set(ColorScheme::Dark);
        drain_effects();
        EXPECT_EQ(file_text(), "kuv.appearance=dark\n");
        locale.set("pt-BR");
        drain_effects();
        EXPECT_EQ(file_text(), "kuv.appearance=dark\nkuv.locale=pt-BR\n");
        appearance.set(ColorScheme::FollowSystem);
        drain_effects();
        EXPECT_EQ(file_text(), "kuv.locale=pt-BR\n");
        scheme.set(ColorScheme::Light);
        drain_effects();
        EXPECT_EQ(file_text(), "kuv.appearance=light\nkuv.locale=pt-BR\n");
        EXPECT_TRUE(refused_writes().get_untracked().empty());
    });
}

TEST_F(TypedPreferencesTest, InitialValueFromStoreOverrideOrDefault) {
    write_file("kuv.appearance=dark\nkuv.locale=Dark\ntest.note=a\\nb\n");
    struct Case { std::optional<std::string> theme; ColorScheme expected; };
    const Case cases[] = {{std::nullopt, ColorScheme::Dark}, {"light", ColorScheme::FollowSystem}, {"", ColorScheme::Dark}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.theme.value_or("(unset)"));
        kuv::testing::ScopedEnv theme{{"KUV_THEME", c.theme}};
        on_fresh_thread([&] { EXPECT_EQ(appearance.signal().get_untracked(), c.expected); });
    }
    write_file("kuv.appearance=Dark\n");
    on_fresh_thread([&] {
        EXPECT_EQ(appearance.signal().get_untracked(), ColorScheme::FollowSystem);
        EXPECT_EQ(note.signal().get_untracked(), "default");
    });
    write_file("test.note=a\\nb\n");
    on_fresh_thread([&] { EXPECT_EQ(note.signal().get_untracked(), "a\nb"); });
}

TEST_F(TypedPreferencesTest, OneSignalPerKeyAndOneWritePerChange) {
    on_fresh_thread([&] {
        auto first = note.signal();
        auto second = note.signal();
        EXPECT_EQ(first, second);
        int runs = 0;
        std::vector<std::string> seen;
        note.on_change([&](const std::string& value) {
            seen.push_back(value);
            ++runs;
        });
        EXPECT_EQ(runs, 0);
        first.set("x=y");
        drain_effects();
        second.set("x=y");  // the value it already holds: nothing to write
        drain_effects();
        EXPECT_EQ(seen, std::vector<std::string>{"x=y"});
        EXPECT_EQ(file_text(), "test.note=x\\ey\n");
        EXPECT_EQ(FileStore::get("test.note"), "x=y");
    });
}

TEST_F(TypedPreferencesTest, RefusedWritesAreLoggedAndListedOnce) {
    on_fresh_thread([&] {
        kuv::log::Capture capture;
        auto scheme = appearance.signal();
        auto text = note.signal();
        write_file("\xff unreadable\n");
        text.set("one");
        drain_effects();
        scheme.set(ColorScheme::Dark);
        drain_effects();
        scheme.set(ColorScheme::Light);
        drain_effects();
        EXPECT_EQ(refused_writes().get_untracked(), (std::vector<std::string>{"kuv.appearance", "test.note"}));
        auto warnings = capture.messages("kuv_part_preferences::typed");
        ASSERT_EQ(warnings.size(), 3u);
        EXPECT_EQ(warnings[1],
                  "kuv-part-preferences: the store refused to write `kuv.appearance`; the value will not survive a "
                  "relaunch");
        EXPECT_EQ(scheme.get_untracked(), ColorScheme::Light);

        fs::remove(dir.path() / "test.app.store");
        scheme.set(ColorScheme::FollowSystem);  // a reset of a key that is not stored succeeds
        drain_effects();
        EXPECT_EQ(refused_writes().get_untracked(), std::vector<std::string>{"test.note"});
        text.set("two");
        drain_effects();
        EXPECT_TRUE(refused_writes().get_untracked().empty());
        EXPECT_EQ(file_text(), "test.note=two\n");
    });
}

TEST_F(TypedPreferencesTest, AnOverrideOnlyPinsTheStartingValue) {
    write_file("kuv.appearance=dark\n");
    kuv::testing::ScopedEnv theme{{"KUV_THEME", "light"}};
    on_fresh_thread([&] {
        EXPECT_EQ(appearance.signal().get_untracked(), ColorScheme::FollowSystem);
        appearance.set(ColorScheme::Light);
        drain_effects();
        EXPECT_EQ(file_text(), "kuv.appearance=light\n");
    });
}

} // namespace
} // namespace kuv::preferences
