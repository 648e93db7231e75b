#include <kuv/toolkit-gtk/renderer_registry.hpp>

#include <gio/gio.h>

#include <dlfcn.h>

#include <algorithm>
#include <array>

namespace kuv::gtk {
namespace {

constexpr std::array<std::uint16_t, 10> partial_caps{3, 5, 6, 7, 20, 46, 50, 54, 86, 90};
constexpr std::array<std::uint16_t, 34> unsupported_caps{14, 15, 17, 18, 21, 22, 23, 26, 31, 32, 36, 37,
                                                         39, 47, 48, 52, 55, 56, 67, 72, 73, 74, 76, 77,
                                                         78, 79, 83, 87, 89, 91, 94, 95, 96, 97};
constexpr std::uint16_t announce_cap = 64;
constexpr std::uint16_t transparent_window_cap = 82;
constexpr std::uint16_t status_item_cap = 85;

bool gtk_can_announce() { return dlsym(RTLD_DEFAULT, "gtk_accessible_announce") != nullptr; }

bool display_is_transparent() {
    GdkDisplay* display = gdk_display_get_default();
    return display && gdk_display_is_composited(display) && gdk_display_is_rgba(display);
}

// A private connection, closed again, so the check leaves nothing behind.
bool status_watcher_present() {
    gchar* address = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    if (!address) return false;
    GDBusConnection* bus = g_dbus_connection_new_for_address_sync(
        address,
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, nullptr);
    g_free(address);
    if (!bus) return false;
    GVariant* reply = g_dbus_connection_call_sync(
        bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "NameHasOwner",
        g_variant_new("(s)", "org.kde.StatusNotifierWatcher"), G_VARIANT_TYPE("(b)"), G_DBUS_CALL_FLAGS_NONE, 2000,
        nullptr, nullptr);
    gboolean present = FALSE;
    if (reply) {
        g_variant_get(reply, "(b)", &present);
        g_variant_unref(reply);
    }
    g_dbus_connection_close_sync(bus, nullptr, nullptr);
    g_object_unref(bus);
    return present != FALSE;
}

SupportLevel native_if(bool supported) { return supported ? SupportLevel::Native : SupportLevel::Unsupported; }

} // namespace

SupportLevel capability_level_of(Cap cap) {
    const auto code = static_cast<std::uint16_t>(cap);
    if (code >= cap_count) return SupportLevel::Unsupported;
    if (std::ranges::find(partial_caps, code) != partial_caps.end()) return SupportLevel::Partial;
    if (std::ranges::find(unsupported_caps, code) != unsupported_caps.end()) return SupportLevel::Unsupported;
    switch (code) {
    case announce_cap: return native_if(gtk_can_announce());
    case transparent_window_cap: return native_if(display_is_transparent());
    case status_item_cap: return native_if(status_watcher_present());
    default: return SupportLevel::Native;
    }
}

} // namespace kuv::gtk
