// A private dbus-daemon for one test or benchmark: session-like
// configuration, listening on a socket in its own temporary directory, its
// log kept out of the test output, stopped and removed when destroyed.
#pragma once

#include <kuv/platform-linux/testing/child_process.hpp>

#include <filesystem>
#include <memory>
#include <string>

namespace kuv::dbus::testing {

class TestBus {
public:
    TestBus();
    TestBus(const TestBus&) = delete;
    TestBus& operator=(const TestBus&) = delete;
    ~TestBus();

    // The address the daemon printed.
    const std::string& address() const { return m_address; }
    // "DBUS_SESSION_BUS_ADDRESS=..." for child processes.
    std::string env_entry() const { return "DBUS_SESSION_BUS_ADDRESS=" + m_address; }
    const std::filesystem::path& directory() const { return m_directory; }
    // Ends the daemon now, as a crashing bus would go.
    void stop() { m_daemon->terminate(); }

private:
    std::filesystem::path m_directory;
    std::unique_ptr<ChildProcess> m_daemon;
    std::string m_address;
};

} // namespace kuv::dbus::testing
