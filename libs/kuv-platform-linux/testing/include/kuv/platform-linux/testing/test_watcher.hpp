// The desktop's status notifier watcher, played by a test on its bus: it
// owns the watcher name and records every item that registers and every
// signal the items and their menus emit.
#pragma once

#include <kuv/platform-linux/connection.hpp>

#include <mutex>
#include <string>
#include <vector>

namespace kuv::dbus::testing {

class TestWatcher {
public:
    explicit TestWatcher(const std::string& address);
    TestWatcher(const TestWatcher&) = delete;
    TestWatcher& operator=(const TestWatcher&) = delete;

    // The bus names of the registered items, in the order they came.
    std::vector<std::string> registered() const;
    // The signal members seen since the last call.
    std::vector<std::string> take_signals();
    const Connection& bus() const { return m_bus; }

private:
    Connection m_bus;
    mutable std::mutex m_mutex;
    std::vector<std::string> m_registered;
    std::vector<std::string> m_signals;
};

} // namespace kuv::dbus::testing
