// The launcher badge signal as a dock would see it through dbus-monitor.
#include "peer_fixture.hpp"

#include <kuv/platform-linux/launcher.hpp>

namespace kuv::dbus {
namespace {

class LauncherPeer : public testing::PeerTest {};

TEST_F(LauncherPeer, UpdateSignalReachesListeners) {
    auto monitor = start({"dbus-monitor", "--address", "{address}", "type='signal',interface='com.canonical.Unity.LauncherEntry'"});
    // The monitor is in place once the bus took its name back.
    for (auto line = monitor->read_line(); line && line->find("member=NameLost") == std::string::npos;)
        line = monitor->read_line();
    // NameLost carries one string, printed on the line after its header; it has to be consumed so
    // that the next line read is the signal's header.
    monitor->read_line();

    ASSERT_TRUE(update_launcher_entry(bus(), "dev.tamberly.ostrel.desktop", {std::int64_t{3}, 0.5, true}).has_value());
    auto header = monitor->read_line();
    ASSERT_TRUE(header.has_value());
    // The path is hashed from the id without ".desktop", while the first argument below keeps the
    // suffix.
    EXPECT_NE(header->find("path=/com/canonical/unity/launcherentry/" +
                           std::to_string(launcher_path_hash("dev.tamberly.ostrel"))),
              std::string::npos);
    EXPECT_NE(header->find("member=Update"), std::string::npos);
    EXPECT_EQ(monitor->read_line(), "   string \"application://dev.tamberly.ostrel.desktop\"");
    std::string rest;
    // dbus-monitor prints the array's brackets on two lines and each entry on four, so 22 lines
    // hold five entries: 2 + 5 * 4. A line that does not come adds nothing, and the searches below
    // then fail.
    for (int i = 0; i < 22; ++i)
        if (auto line = monitor->read_line()) rest += *line + "\n";
    // The search spans the line break to tie each value to its key.
    EXPECT_NE(rest.find("string \"count\"\n         variant             int64 3"), std::string::npos) << rest;
    EXPECT_NE(rest.find("string \"progress\"\n         variant             double 0.5"), std::string::npos) << rest;
    EXPECT_NE(rest.find("string \"urgent\"\n         variant             boolean true"), std::string::npos) << rest;
}

} // namespace
} // namespace kuv::dbus
