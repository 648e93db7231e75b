// Changes the front end makes to a running tray, each announced by a signal.
#include <kuv/platform-linux/tray_service.hpp>

#include <kuv/platform-linux/tray_item.hpp>
#include <kuv/platform-linux/tray_menu.hpp>

namespace kuv::dbus {

namespace {

// The signal carries no value, so clients have to read the property again. Callers must store the
// new value first and release state_lock before sending.
Result<void> announce_item_change(const Connection& connection, const char* member) {
    return connection.emit_signal(std::string(item_object_path), std::string(item_interface), member, {});
}

} // namespace

Result<void> TrayService::set_title(std::string title) {
    {
        // The lock ends before the signal is sent, so a client that reads Title in response gets
        // the new text. If sending fails, the stored title stays changed.
        std::lock_guard lock(m_state->state_lock);
        m_state->item.title = std::move(title);
    }
    return announce_item_change(m_connection, "NewTitle");
}

Result<void> TrayService::set_tooltip(std::string tooltip) {
    {
        std::lock_guard lock(m_state->state_lock);
        m_state->item.tooltip = std::move(tooltip);
    }
    return announce_item_change(m_connection, "NewToolTip");
}

Result<void> TrayService::set_icon(std::string name, std::vector<IconPixmap> pixmaps) {
    {
        // Name and pixmaps change under one lock, so no reader sees the new name with the old
        // pixmaps.
        std::lock_guard lock(m_state->state_lock);
        m_state->item.icon_name = std::move(name);
        m_state->item.icon_pixmaps = std::move(pixmaps);
    }
    return announce_item_change(m_connection, "NewIcon");
}

Result<void> TrayService::set_menu(std::vector<MenuItem> entries) {
    // Declared outside the locked block so that the previous tree is destroyed after the lock is
    // released.
    std::vector<MenuItem> old;
    std::uint32_t revision;
    {
        std::lock_guard lock(m_state->state_lock);
        old = std::exchange(m_state->menu_items, std::move(entries));
        // Raised together with the tree swap, and copied so the signal reports this change's
        // number even if another follows at once.
        revision = ++m_state->layout_revision;
    }
    // The 0 names the root as parent, so the whole layout counts as changed.
    return m_connection.emit_signal(std::string(menu_object_path), std::string(menu_interface), "LayoutUpdated",
                                    {Value(revision), Value(std::int32_t{0})});
}

} // namespace kuv::dbus
