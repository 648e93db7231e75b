#include <kuv/platform-linux/testing/test_bus.hpp>

#include <fstream>
#include <stdexcept>
#include <stdlib.h>

namespace kuv::dbus::testing {

namespace {

std::filesystem::path make_temp_directory() {
    std::string pattern = (std::filesystem::temp_directory_path() / "kuv-bus-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    return pattern;
}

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

TestBus::TestBus() : m_directory(make_temp_directory()) {
    auto config = m_directory / "session.conf";
    write_config(config, m_directory / "bus");
    m_daemon = std::make_unique<ChildProcess>(
        std::vector<std::string>{"dbus-daemon", "--nofork", "--print-address", "--syslog-only", "--config-file=" + config.string()});
    auto address = m_daemon->read_line();
    if (!address || address->empty()) throw std::runtime_error("dbus-daemon printed no address");
    m_address = *address;
}

TestBus::~TestBus() {
    m_daemon.reset();
    std::error_code ignored;
    std::filesystem::remove_all(m_directory, ignored);
}

} // namespace kuv::dbus::testing
