/*
 * Keeps one set of launcher properties per thread and sends the whole set each time it is
 * replaced. The new state is stored before a connection is looked for, so a reader gets it back
 * even when no bus answers or the send fails. The outcome of a send goes to the debug log and not
 * to the caller.
 */
#include "tray/launcher_badge.hpp"

#include <kuv/base/app_dirs.hpp>
#include <kuv/base/log.hpp>

#include <optional>
#include <string>

namespace kuv::gtk {
namespace {

constexpr std::string_view log_target = "kuv_toolkit_gtk::shell::unity";

LauncherProps& launcher_props() {
    thread_local LauncherProps props;
    return props;
}

// An unset field reads None and a false urgent reads Some(false), so the log tells the two apart.
std::string describe(const LauncherProps& props) {
    const auto optional_text = [](const auto& value) {
        return value ? "Some(" + std::to_string(*value) + ")" : std::string("None");
    };
    return "LauncherProps { count: " + optional_text(props.count) + ", progress: " + optional_text(props.progress) +
           ", urgent: " + (props.urgent ? (*props.urgent ? "Some(true)" : "Some(false)") : "None") + " }";
}

// The thread's session connection, opened again once it was closed.
std::optional<dbus::Connection> session_connection() {
    thread_local std::optional<dbus::Connection> connection;
    if (!connection || connection->is_closed()) {
        auto opened = dbus::Connection::session();
        if (!opened) {
            connection.reset();
            return std::nullopt;
        }
        connection = std::move(*opened);
    }
    // Hands out a copy, so the cached connection stays for the next call.
    return connection;
}

} // namespace

LauncherProps LauncherBadge::current() { return launcher_props(); }

void LauncherBadge::update(LauncherProps props) {
    launcher_props() = props;
    const std::string identifier = raw_app_id();
    const auto connection = session_connection();
    if (!connection) return;
    if (auto sent = dbus::update_launcher_entry(*connection, identifier, props); sent)
        log::debug(log_target, "gtk: launcher entry {} {}", identifier, describe(props));
    else
        log::debug(log_target, "gtk: launcher entry {} not sent: {}", identifier, sent.error().display());
}

} // namespace kuv::gtk
