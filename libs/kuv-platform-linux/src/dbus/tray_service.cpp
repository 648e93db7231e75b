/*
 * Puts a tray icon and its menu on a D-Bus connection and keeps them registered with the watcher.
 * start exports both objects, claims a bus name unless sandboxed, subscribes to ownership changes
 * of the watcher's name, and registers at once if a watcher is there. The object handlers share
 * the TrayState with the service through a shared_ptr, so it lives as long as any of them.
 * shutdown undoes these steps and runs from the destructor, which also covers a start that fails
 * once the service exists.
 */
#include <kuv/platform-linux/tray_service.hpp>

#include <kuv/platform-linux/tray_item.hpp>
#include <kuv/platform-linux/tray_menu.hpp>

#include <kuv/base/env.hpp>

#include <fmt/format.h>

#include <atomic>
#include <sys/stat.h>
#include <unistd.h>

namespace kuv::dbus {

namespace {

constexpr const char* watcher_path = "/StatusNotifierWatcher";
constexpr const char* register_method = "RegisterStatusNotifierItem";
// Flags of RequestName: do not queue for the name.
constexpr std::uint32_t do_not_queue = 4;
constexpr std::uint32_t primary_owner = 1;
// The same number as do_not_queue but unrelated: that is a flag in the request, this is an answer
// to it.
constexpr std::uint32_t already_owner = 4;

// Keeps names distinct within one process: with process id 1200 the first service asks for
// org.kde.StatusNotifierItem-1200-1 and the second for one ending in -2. A failed request uses up
// its number.
std::atomic<std::uint32_t> registration_counter{1};

// The arg0 part limits the match to the watcher's own name, not every name on the bus.
std::string watcher_match_rule() {
    return fmt::format("type='signal',sender='{}',interface='{}',member='NameOwnerChanged',arg0='{}'",
                       "org.freedesktop.DBus", "org.freedesktop.DBus", watcher_name);
}

} // namespace

// The unique name is read from m_connection because the parameter has been moved from by then;
// m_connection must therefore be declared before m_service_name.
TrayService::TrayService(Connection connection, std::shared_ptr<TrayState> state)
    : m_connection(std::move(connection)), m_state(std::move(state)), m_service_name(m_connection.unique_name()) {}

TrayService::~TrayService() { shutdown(); }

Result<std::unique_ptr<TrayService>> TrayService::start(Connection connection, TrayItemFields fields,
                                                        std::vector<MenuItem> menu, TrayEventSink sink) {
    auto state = std::make_shared<TrayState>(std::move(fields), std::move(menu), std::move(sink));
    std::string item_path(item_object_path), menu_path(menu_object_path);
    auto exported = connection.export_object(item_path, [state](const IncomingCall& call) {
        return handle_item_call(*state, call);
    });
    if (!exported) return std::unexpected(exported.error());
    exported = connection.export_object(menu_path, [state](const IncomingCall& call) {
        return handle_menu_call(*state, call);
    });
    if (!exported) {
        // No service exists yet whose destructor would do this, so the first export is taken back
        // by hand.
        connection.unexport_object(item_path);
        return std::unexpected(exported.error());
    }

    // From here on an early return destroys the service, and its shutdown undoes the exports and
    // whatever else was done. Both handlers hold their own copy of state, so it can be moved.
    std::unique_ptr<TrayService> service(new TrayService(std::move(connection), std::move(state)));
    if (!is_sandboxed())
        if (auto ok = service->register_name(); !ok) return std::unexpected(ok.error());
    // Comes after register_name, because the subscription copies the service name. It comes before
    // the presence check so that a watcher starting in between is still noticed.
    if (auto ok = service->watch_for_watcher(); !ok) return std::unexpected(ok.error());
    // A missing watcher is no error; the subscription registers the item when one appears.
    if (watcher_present(service->m_connection)) {
        auto registered = service->m_connection.call(std::string(watcher_name), watcher_path, std::string(watcher_name),
                                                     register_method, {Value::string(service->m_service_name)});
        if (!registered) return std::unexpected(registered.error());
    }
    return service;
}

Result<void> TrayService::register_name() {
    std::string name = fmt::format("org.kde.StatusNotifierItem-{}-{}", ::getpid(), registration_counter.fetch_add(1));
    auto code = m_connection.request_name(name, do_not_queue);
    if (!code) return std::unexpected(code.error());
    if (*code != primary_owner && *code != already_owner)
        return std::unexpected(Error::protocol(fmt::format("could not own {} (RequestName answered {})", name, *code)));
    // Set only on success, so after a failure the unique name stays in place and shutdown releases
    // nothing.
    m_service_name = std::move(name);
    m_owns_name = true;
    return {};
}

Result<void> TrayService::watch_for_watcher() {
    std::string rule = watcher_match_rule();
    if (auto ok = m_connection.add_match(rule); !ok) return ok;
    // Stored only once the bus has accepted the rule, since shutdown removes whatever is stored
    // here.
    m_match_rule = std::move(rule);
    MatchRule filter;
    filter.sender("org.freedesktop.DBus").interface("org.freedesktop.DBus").member("NameOwnerChanged");
    // The handler captures a copy of the name and not the service itself.
    m_subscription = m_connection.subscribe(
        std::move(filter), [name = m_service_name](const Connection& connection, const Message& signal) {
            register_with_watcher(connection, signal, name);
        });
    return {};
}

void TrayService::shutdown() {
    // Runs once: a second run would remove objects a later service exported.
    if (!std::exchange(m_active, false)) return;
    m_connection.unexport_object(std::string(item_object_path));
    m_connection.unexport_object(std::string(menu_object_path));
    if (auto id = std::exchange(m_subscription, std::nullopt)) m_connection.unsubscribe(*id);
    // Errors here and below are dropped, as the destructor has no way to return them.
    if (!m_match_rule.empty()) (void)m_connection.remove_match(std::exchange(m_match_rule, {}));
    // Without a claimed name m_service_name is the connection's unique name, which is not
    // released.
    if (std::exchange(m_owns_name, false)) (void)m_connection.release_name(m_service_name);
}

// Handles a NameOwnerChanged signal, whose body is the name, the old owner and the new owner. An
// empty new owner means the watcher has gone, so there is nobody to register with. It sends
// without waiting for a reply.
void register_with_watcher(const Connection& connection, const Message& signal, const std::string& service_name) {
    const auto& body = signal.body;
    if (body.size() != 3) return;
    const auto* name = body[0].get_if<Value::String>();
    const auto* new_owner = body[2].get_if<Value::String>();
    if (!name || name->text != watcher_name || !new_owner || new_owner->text.empty()) return;
    (void)connection.call_no_reply(std::string(watcher_name), watcher_path, std::string(watcher_name), register_method,
                                   {Value::string(service_name)});
}

bool watcher_present(const Connection& connection) { return connection.name_has_owner(std::string(watcher_name)); }

// Either marker is enough: the file found inside a Flatpak or the variable set by Snap.
bool is_sandboxed() {
    struct stat info {};
    if (::stat("/.flatpak-info", &info) == 0) return true;
    return env::get("SNAP").has_value();
}

} // namespace kuv::dbus
