/*
 * Plays the watcher on a test bus by recording registrations and signals. The constructor
 * connects, exports the object, takes the name and then asks for the signals, throwing at the
 * first step that fails. The handlers fill two lists that the accessors copy or empty, all under
 * one mutex. The handlers capture `this`, so the watcher has to stay at its address.
 */
#include <kuv/platform-linux/testing/test_watcher.hpp>

#include <stdexcept>
#include <utility>

namespace kuv::dbus::testing {
namespace {

Connection connect_to(const std::string& address) {
    auto connection = Connection::connect(address);
    if (!connection) throw std::runtime_error("the test watcher cannot reach the bus: " + connection.error().display());
    return std::move(*connection);
}

void require(bool done, const char* what) {
    if (!done) throw std::runtime_error(std::string("the test watcher could not ") + what);
}

} // namespace

TestWatcher::TestWatcher(const std::string& address) : m_bus(connect_to(address)) {
    // Exported before the name is requested, so an item that sees the name appear finds an object
    // that answers.
    require(m_bus
                .export_object("/StatusNotifierWatcher",
                               [this](const IncomingCall& call) {
                                   std::lock_guard lock(m_mutex);
                                   // Other members record nothing, yet they also get an empty
                                   // successful reply.
                                   if (call.member == "RegisterStatusNotifierItem")
                                       m_registered.emplace_back(*call.body.at(0).as_str());
                                   return MethodResult(std::vector<Value>{});
                               })
                .has_value(),
            "export the watcher object");
    const auto owned = m_bus.request_name("org.kde.StatusNotifierWatcher", 4);
    require(owned && *owned == 1U, "own the watcher name");
    // The empty rule leaves filtering to the handler, which drops the bus's own signals such as
    // NameAcquired. Subscribing before the match rules are added means no requested signal arrives
    // without a handler.
    m_bus.subscribe(MatchRule{}, [this](const Connection&, const Message& signal) {
        std::lock_guard lock(m_mutex);
        if (signal.member && signal.interface != "org.freedesktop.DBus") m_signals.push_back(*signal.member);
    });
    require(m_bus.add_match("type='signal',interface='org.kde.StatusNotifierItem'").has_value(), "watch the items");
    require(m_bus.add_match("type='signal',interface='com.canonical.dbusmenu'").has_value(), "watch the menus");
}

std::vector<std::string> TestWatcher::registered() const {
    std::lock_guard lock(m_mutex);
    return m_registered;
}

std::vector<std::string> TestWatcher::take_signals() {
    std::lock_guard lock(m_mutex);
    // Hands over the list and leaves it empty in one locked step, so no signal is lost or returned
    // twice.
    return std::exchange(m_signals, {});
}

} // namespace kuv::dbus::testing
