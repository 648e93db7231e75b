/*
 * Checks the signal that update_launcher_entry emits: its path, application URI and property
 * dictionary. The fixture sends each update through a Loopback connection and reads the message
 * back from the far socket, so the expectations cover what was really written. The path ends in
 * the hash of the id without its .desktop suffix, while the URI carries that suffix once.
 */
#include "loopback.hpp"

#include <kuv/platform-linux/launcher.hpp>

#include <cmath>

namespace kuv::dbus {
namespace {

class Launcher : public ::testing::Test {
protected:
    Message update(std::string_view app_id, const LauncherProps& props) {
        EXPECT_TRUE(update_launcher_entry(m_loopback.connection(), app_id, props).has_value());
        return m_loopback.next_sent();
    }
    // Entries are picked by position: 0 count, 1 count-visible, 2 progress, 3 progress-visible, 4
    // urgent. The pointers are not checked, so the body must have the expected shape.
    static Value dict_value(const Message& m, std::size_t index) {
        return *m.body.at(1).as_array()->at(index).get_if<Value::DictEntry>()->value->get_if<Value::Variant>()->inner;
    }

    testing::Loopback m_loopback;
};

TEST_F(Launcher, HashesTheIdIntoThePath) {
    EXPECT_EQ(launcher_path_hash(""), 14695981039346656037ull);
    EXPECT_EQ(launcher_path_hash("a"), 12638187200555641996ull);
    Message signal = update("a", {});
    EXPECT_EQ(signal.type, MessageType::Signal);
    EXPECT_EQ(signal.path, "/com/canonical/unity/launcherentry/12638187200555641996");
    EXPECT_EQ(signal.interface, "com.canonical.Unity.LauncherEntry");
    EXPECT_EQ(signal.member, "Update");
    EXPECT_FALSE(signal.destination.has_value());
}

TEST_F(Launcher, StripsOneDesktopSuffix) {
    Message plain = update("dev.tamberly.ostrel", {});
    Message suffixed = update("dev.tamberly.ostrel.desktop", {});
    EXPECT_EQ(plain.path, suffixed.path);
    EXPECT_EQ(suffixed.body.at(0), Value::string("application://dev.tamberly.ostrel.desktop"));
    Message bare = update(".desktop", {});
    EXPECT_EQ(bare.body.at(0), Value::string("application://.desktop"));
    // Stripping the suffix leaves an empty id, so the path ends in the hash expected for "" above.
    EXPECT_EQ(bare.path, "/com/canonical/unity/launcherentry/14695981039346656037");
}

TEST_F(Launcher, PropertiesInOrderWithDefaults) {
    Message all_absent = update("a", {});
    EXPECT_EQ(all_absent.body.at(1), Value::string_dict({{"count", Value(std::int64_t{0})},
                                                          {"count-visible", Value(false)},
                                                          {"progress", Value(0.0)},
                                                          {"progress-visible", Value(false)},
                                                          {"urgent", Value(false)}}));
    // The visible flags are not passed in: a count or progress that is present turns its flag on,
    // and an absent one gives zero and false.
    Message shown = update("a", {std::int64_t{12}, 0.25, true});
    EXPECT_EQ(shown.body.at(1), Value::string_dict({{"count", Value(std::int64_t{12})},
                                                     {"count-visible", Value(true)},
                                                     {"progress", Value(0.25)},
                                                     {"progress-visible", Value(true)},
                                                     {"urgent", Value(true)}}));
}

TEST_F(Launcher, ProgressIsLimitedToTheUnitRange) {
    EXPECT_EQ(dict_value(update("a", {std::nullopt, 1.5, false}), 2), Value(1.0));
    EXPECT_EQ(dict_value(update("a", {std::nullopt, -0.25, false}), 2), Value(0.0));
    // NaN passes through the limits unchanged. It is unequal to itself, so comparing Values would
    // fail here.
    EXPECT_TRUE(std::isnan(*dict_value(update("a", {std::nullopt, NAN, false}), 2).get_if<double>()));
    EXPECT_EQ(dict_value(update("a", {std::nullopt, 0.5, false}), 4), Value(false));
}

TEST_F(Launcher, ReportsAClosedConnection) {
    // Sets the closed state directly, with the far socket still open.
    m_loopback.connection().mark_closed();
    EXPECT_EQ(update_launcher_entry(m_loopback.connection(), "a", {}).error(), Error::closed());
}

} // namespace
} // namespace kuv::dbus
