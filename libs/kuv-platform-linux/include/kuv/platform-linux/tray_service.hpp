// One tray registration on one connection: the item and menu objects, a
// well-known name outside sandboxes, and registration with the desktop's
// StatusNotifierWatcher, renewed whenever the watcher gets a new owner.
//
//   auto tray = dbus::TrayService::start(bus, fields, menu, [](const TrayEvent& e) { post_to_main(e); });
//   if (tray) (*tray)->set_title("3 due today");
//
// Shutdown runs once: a second run (the destructor after an explicit shutdown)
// would remove the objects of a later service on the same connection.
#pragma once

#include <kuv/platform-linux/connection.hpp>
#include <kuv/platform-linux/tray_state.hpp>

#include <memory>
#include <optional>
#include <string>

namespace kuv::dbus {

inline constexpr std::string_view watcher_name = "org.kde.StatusNotifierWatcher";

class TrayService {
public:
    // Exports both objects, owns a name unless sandboxed, subscribes to
    // watcher changes and registers when a watcher is present. A failure
    // undoes every step already taken.
    static Result<std::unique_ptr<TrayService>> start(Connection connection, TrayItemFields fields,
                                                      std::vector<MenuItem> menu, TrayEventSink sink);

    TrayService(const TrayService&) = delete;
    TrayService& operator=(const TrayService&) = delete;
    // Runs shutdown.
    ~TrayService();

    // Unexports, unsubscribes, removes the match rule and releases the name;
    // errors are ignored.
    void shutdown();

    // Each replaces a field and emits the item's matching signal; the field
    // keeps its new value even when the signal cannot be sent.
    Result<void> set_title(std::string title);
    Result<void> set_tooltip(std::string tooltip);
    Result<void> set_icon(std::string name, std::vector<IconPixmap> pixmaps);
    // Replaces the menu, bumps the layout revision and emits LayoutUpdated.
    Result<void> set_menu(std::vector<MenuItem> entries);

    // The name given to the watcher: the well-known name, else the unique one.
    const std::string& service_name() const { return m_service_name; }
    bool owns_name() const { return m_owns_name; }
    const std::shared_ptr<TrayState>& state() const { return m_state; }

private:
    TrayService(Connection connection, std::shared_ptr<TrayState> state);

    Result<void> register_name();
    Result<void> watch_for_watcher();

    Connection m_connection;
    std::shared_ptr<TrayState> m_state;
    std::string m_service_name;
    std::string m_match_rule;
    std::optional<std::uint64_t> m_subscription;
    bool m_owns_name = false;
    bool m_active = true;
};

// The NameOwnerChanged callback: registers again, without waiting, when the
// watcher name gets a non-empty owner.
void register_with_watcher(const Connection& connection, const Message& signal, const std::string& service_name);

bool watcher_present(const Connection& connection);

// True inside Flatpak ("/.flatpak-info" exists) or Snap (SNAP is set).
bool is_sandboxed();

} // namespace kuv::dbus
