/*
 * Starts a private dbus-daemon from a configuration written into a temporary directory. The
 * constructor writes the file, starts the daemon on it and then waits for the printed address, so
 * a finished TestBus has a bus to connect to. The directory is declared before the daemon and so
 * is removed after the daemon is gone.
 */
#include <kuv/platform-linux/testing/test_bus.hpp>

#include <fstream>
#include <stdexcept>

namespace kuv::dbus::testing {

namespace {

void write_config(const std::filesystem::path& file, const std::filesystem::path& socket) {
    std::ofstream out(file);
    out << "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
           " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
           "<busconfig>\n"
           "  <type>session</type>\n"
           "  <listen>unix:path="
        << socket.string()
        << "</listen>\n"
           "  <auth>EXTERNAL</auth>\n"
           "  <policy context=\"default\">\n"
           "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
           "    <allow eavesdrop=\"true\"/>\n"
           "    <allow own=\"*\"/>\n"
           "  </policy>\n"
           "</busconfig>\n";
}

} // namespace

TestBus::TestBus() {
    auto config = m_directory.path() / "session.conf";
    write_config(config, m_directory.path() / "bus");
    // Without forking, the daemon stays the very process started here, so stopping that child
    // stops the bus.
    m_daemon.emplace(kuv::testing::ChildProcess::start(
        {"dbus-daemon", "--nofork", "--print-address", "--syslog-only", "--config-file=" + config.string()}));
    // The daemon prints its address on standard output; the wait for it also covers start-up.
    auto address = m_daemon->read_line();
    if (!address || address->empty()) throw std::runtime_error("dbus-daemon printed no address");
    m_address = *address;
}

} // namespace kuv::dbus::testing
