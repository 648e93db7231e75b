// A private dbus-daemon for one test or benchmark: session-like
// configuration, listening on a socket in its own temporary directory, its
// log kept out of the test output, stopped and removed when destroyed.
#pragma once

#include <kuv/testing/child_process.hpp>
#include <kuv/testing/scoped_env.hpp>

#include <filesystem>
#include <optional>
#include <string>

namespace kuv::dbus::testing {

class TestBus {
public:
    TestBus();
    TestBus(const TestBus&) = delete;
    TestBus& operator=(const TestBus&) = delete;

    // The address the daemon printed.
    const std::string& address() const { return m_address; }
    // "DBUS_SESSION_BUS_ADDRESS=..." for child processes.
    std::string env_entry() const { return "DBUS_SESSION_BUS_ADDRESS=" + m_address; }
    const std::filesystem::path& directory() const { return m_directory.path(); }
    // Ends the daemon now, as a crashing bus would go.
    void stop() { m_daemon->stop(); }

private:
    kuv::testing::TempDir m_directory;
    std::optional<kuv::testing::ChildProcess> m_daemon;
    std::string m_address;
};

} // namespace kuv::dbus::testing
