/*
 * Checks typed preferences from signal to store: a changed signal is saved when drain_effects
 * runs, a value equal to the default removes its key, and failures show up in refused_writes.
 * Signals, the installed store and the refused list belong to a thread, so each case runs its body
 * on a fresh one, which acts like a relaunch with nothing cached. Expectations on the file or the
 * store therefore follow a drain. Where a case must see or refuse single calls, a MemoryStore
 * takes the file's place.
 */
#include <kuv/part-preferences/file_store.hpp>
#include <kuv/part-preferences/typed.hpp>

#include <kuv/base/log.hpp>
#include <kuv/testing/fresh_thread.hpp>
#include <kuv/testing/scoped_env.hpp>

#include <kuv/testing/file_bytes.hpp>
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <fstream>
#include <sstream>

namespace kuv::preferences {
namespace {

using kuv::testing::on_fresh_thread;
namespace fs = std::filesystem;

// The defaults are callables, so these objects can be constexpr although a std::string default is
// built at run time. The last argument names the overriding environment variable; `note` has none.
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
    // `dir` must be declared first, since its path is used here. Clearing KUV_THEME and KUV_LOCALE
    // keeps the settings of whoever runs the tests from hiding stored values.
    kuv::testing::ScopedEnv env{{"KUV_PREFS_DIR", dir.path().string()}, {"KUV_APP_ID", "test.app"},
                                {"KUV_THEME", std::nullopt}, {"KUV_LOCALE", std::nullopt}};
};

TEST_F(TypedPreferencesTest, StoresOnlyValuesOtherThanTheDefault) {
    on_fresh_thread([&] {
        auto scheme = appearance.signal();
        EXPECT_EQ(scheme.get_untracked(), ColorScheme::FollowSystem);
        EXPECT_FALSE(fs::exists(dir.path() / "test.app.store"));  // creating a signal writes nothing
        // The save runs as an effect of the change, so the file is compared only after the drain.
        appearance.set(ColorScheme::Dark);
        drain_effects();
        EXPECT_EQ(file_text(), "kuv.appearance=dark\n");
        locale.set("pt-BR");
        drain_effects();
        EXPECT_EQ(file_text(), "kuv.appearance=dark\nkuv.locale=pt-BR\n");
        // Going back to the default removes the line instead of storing the word system, so a
        // later change of the default would reach this user.
        appearance.set(ColorScheme::FollowSystem);
        drain_effects();
        EXPECT_EQ(file_text(), "kuv.locale=pt-BR\n");
        // Setting through the handle taken at the start is saved just like appearance.set, as both
        // act on the one signal for the key.
        scheme.set(ColorScheme::Light);
        drain_effects();
        EXPECT_EQ(file_text(), "kuv.appearance=light\nkuv.locale=pt-BR\n");
        EXPECT_TRUE(refused_writes().get_untracked().empty());
    });
}

TEST_F(TypedPreferencesTest, InitialValueFromStoreOverrideOrDefault) {
    write_file("kuv.appearance=dark\nkuv.locale=Dark\ntest.note=a\\nb\n");
    struct Case { std::optional<std::string> theme; ColorScheme expected; };
    // Unset and empty both leave the stored dark in force. With light the stored text is hidden,
    // yet the signal starts at the default FollowSystem and not at Light: the override's own value
    // does not enter the signal.
    const Case cases[] = {{std::nullopt, ColorScheme::Dark}, {"light", ColorScheme::FollowSystem}, {"", ColorScheme::Dark}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.theme.value_or("(unset)"));
        kuv::testing::ScopedEnv theme{{"KUV_THEME", c.theme}};
        on_fresh_thread([&] { EXPECT_EQ(appearance.signal().get_untracked(), c.expected); });
    }
    // Parsing is case-sensitive, so Dark is no known scheme and the default applies, as it does
    // for the absent note.
    write_file("kuv.appearance=Dark\n");
    on_fresh_thread([&] {
        EXPECT_EQ(appearance.signal().get_untracked(), ColorScheme::FollowSystem);
        EXPECT_EQ(note.signal().get_untracked(), "default");
    });
    // The C++ literal puts a backslash and an n in the file, which the store reads back as a
    // newline.
    write_file("test.note=a\\nb\n");
    on_fresh_thread([&] { EXPECT_EQ(note.signal().get_untracked(), "a\nb"); });
}

TEST_F(TypedPreferencesTest, OneSignalPerKeyAndOneWritePerChange) {
    on_fresh_thread([&] {
        auto first = note.signal();
        auto second = note.signal();
        // The second call finds the first signal by name and type, so both handles share one
        // value.
        EXPECT_EQ(first, second);
        int runs = 0;
        std::vector<std::string> seen;
        note.on_change([&](const std::string& value) {
            seen.push_back(value);
            ++runs;
        });
        // Registering alone does not run the callback; it waits for a change.
        EXPECT_EQ(runs, 0);
        first.set("x=y");
        drain_effects();
        second.set("x=y");  // the value it already holds: nothing to write
        drain_effects();
        // One entry proves that the second, equal set did not reach the callback.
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
        // The signals exist by now, so they have started from their defaults. The byte ff makes
        // the file invalid UTF-8, and from here the store refuses each write to protect it.
        write_file("\xff unreadable\n");
        text.set("one");
        drain_effects();
        scheme.set(ColorScheme::Dark);
        drain_effects();
        scheme.set(ColorScheme::Light);
        drain_effects();
        // Sorted by name, not by time: note failed first but is listed second.
        EXPECT_EQ(refused_writes().get_untracked(), (std::vector<std::string>{"kuv.appearance", "test.note"}));
        auto warnings = capture.messages("kuv_part_preferences::typed");
        // One warning for each refused write, one for note and two for appearance, while the list
        // holds each name once. Index 1 is thus the first appearance failure.
        ASSERT_EQ(warnings.size(), 3u);
        EXPECT_EQ(warnings[1],
                  "kuv-part-preferences: the store refused to write `kuv.appearance`; the value will not survive a "
                  "relaunch");
        // A refused write does not roll the signal back; the value holds for as long as the
        // program runs.
        EXPECT_EQ(scheme.get_untracked(), ColorScheme::Light);

        // Without the damaged file, reading the key back finds nothing, which counts as a
        // successful reset and clears only appearance. The note stays listed until a write of its
        // own succeeds.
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
        // The signal started at FollowSystem, so Light is a real change and is saved even though
        // the override names the same scheme.
        appearance.set(ColorScheme::Light);
        drain_effects();
        EXPECT_EQ(file_text(), "kuv.appearance=light\n");
    });
}

// A store in memory that records each call; it can refuse writes or keep
// removed keys, as a store on a full or read-only medium would.
class MemoryStore final : public PreferenceStore {
public:
    std::optional<std::string> get(std::string_view key) override {
        calls.push_back(fmt::format("get {}", key));
        auto found = pairs.find(key);
        return found == pairs.end() ? std::nullopt : std::optional<std::string>(found->second);
    }
    bool set(std::string_view key, std::string_view value) override {
        calls.push_back(fmt::format("set {}={}", key, value));
        if (refuses_writes) return false;
        pairs.insert_or_assign(std::string(key), std::string(value));
        return true;
    }
    // Returns nothing, so a key kept here shows only when the caller reads it back.
    void remove(std::string_view key) override {
        calls.push_back(fmt::format("remove {}", key));
        if (!keeps_removed_keys) pairs.erase(std::string(key));
    }

    // Public, so that cases can seed the pairs and inspect them afterwards.
    PreferenceMap pairs;
    std::vector<std::string> calls;
    bool refuses_writes = false;
    bool keeps_removed_keys = false;
};

TEST_F(TypedPreferencesTest, AnInstalledStoreTakesReadsWritesAndResets) {
    write_file("kuv.appearance=light\n");
    auto store = std::make_shared<MemoryStore>();
    store->pairs = {{"kuv.appearance", "dark"}};
    on_fresh_thread([&] {
        // Must come before the first signal() call, because the starting value is read when the
        // signal is created.
        install_store(store);
        auto scheme = appearance.signal();
        EXPECT_EQ(scheme.get_untracked(), ColorScheme::Dark);
        scheme.set(ColorScheme::Light);
        drain_effects();
        scheme.set(ColorScheme::FollowSystem);
        drain_effects();
        uninstall_store();
    });
    // One read for the starting value, one set for Light, then the reset to the default, which is
    // a remove followed by a get that confirms the key is gone.
    EXPECT_EQ(store->calls, (std::vector<std::string>{"get kuv.appearance", "set kuv.appearance=light",
                                                      "remove kuv.appearance", "get kuv.appearance"}));
    EXPECT_TRUE(store->pairs.empty());
    EXPECT_EQ(file_text(), "kuv.appearance=light\n");  // the file is never touched
}

TEST_F(TypedPreferencesTest, WritesAndResetsAnInstalledStoreRefusesAreListed) {
    // A refused change, then a change the store accepts.
    struct Case {
        const char* name;
        bool refuses_writes;
        bool keeps_removed_keys;
        ColorScheme refused;
        ColorScheme accepted;
        PreferenceMap after;
    };
    // Both rows start from a stored light. In the first, writing dark is refused and the accepted
    // reset then empties the store; in the second, the reset leaves light behind and the accepted
    // write replaces it with dark.
    const Case cases[] = {
        {"write refused", true, false, ColorScheme::Dark, ColorScheme::FollowSystem, {}},
        {"reset leaves the key", false, true, ColorScheme::FollowSystem, ColorScheme::Dark, {{"kuv.appearance", "dark"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto store = std::make_shared<MemoryStore>();
        store->pairs = {{"kuv.appearance", "light"}};
        store->refuses_writes = c.refuses_writes;
        store->keeps_removed_keys = c.keeps_removed_keys;
        on_fresh_thread([&] {
            kuv::log::Capture capture;
            install_store(store);
            appearance.set(c.refused);
            drain_effects();
            EXPECT_EQ(refused_writes().get_untracked(), std::vector<std::string>{"kuv.appearance"});
            EXPECT_EQ(capture.messages("kuv_part_preferences::typed").size(), 1u);
            // The store accepts from here on, so the next change succeeds and must take the name
            // off the list.
            store->refuses_writes = store->keeps_removed_keys = false;
            appearance.set(c.accepted);
            drain_effects();
            EXPECT_TRUE(refused_writes().get_untracked().empty());
            uninstall_store();
        });
        EXPECT_EQ(store->pairs, c.after);
    }
    EXPECT_FALSE(fs::exists(dir.path() / "test.app.store"));
}

TEST_F(TypedPreferencesTest, UninstallingReturnsToThePreferencesFile) {
    auto store = std::make_shared<MemoryStore>();
    on_fresh_thread([&] {
        install_store(store);
        auto text = note.signal();
        text.set("in memory");
        drain_effects();
        uninstall_store();
        // The store is chosen at each write and not when the signal is created, so the same signal
        // now saves to the file.
        text.set("on disk");
        drain_effects();
        // Removes the key from the file, and the next set has to put it back, which shows that a
        // reset does not end the saving.
        text.set("default");
        drain_effects();
        text.set("again");
        drain_effects();
    });
    // Still the value from before the uninstall: none of the later changes reached this store.
    EXPECT_EQ(store->pairs, (PreferenceMap{{"test.note", "in memory"}}));
    EXPECT_EQ(file_text(), "test.note=again\n");
    // A new thread has no cached signal, so the value must come from the file.
    on_fresh_thread([&] { EXPECT_EQ(note.signal().get_untracked(), "again"); });
}

} // namespace
} // namespace kuv::preferences
