// What the tray item and its menu hand to the toolkit: one user action.
//
// The tray hands its events to a TrayEventSink that the caller supplies (the
// shell's sink posts them to the main loop), so D-Bus needs nothing from the
// reactive runtime and this library depends on kuv-base alone.
#pragma once

#include <cstdint>
#include <functional>
#include <variant>

namespace kuv {

struct TrayEvent {
    struct Activate {
        std::int32_t x = 0;
        std::int32_t y = 0;
        bool operator==(const Activate&) const = default;
    };
    struct SecondaryActivate {
        std::int32_t x = 0;
        std::int32_t y = 0;
        bool operator==(const SecondaryActivate&) const = default;
    };
    struct ContextMenu {
        std::int32_t x = 0;
        std::int32_t y = 0;
        bool operator==(const ContextMenu&) const = default;
    };
    struct Scroll {
        std::int32_t delta = 0;
        bool horizontal = false;
        bool operator==(const Scroll&) const = default;
    };
    // A "clicked" event on the menu entry with this id.
    struct MenuItem {
        std::int32_t id = 0;
        bool operator==(const MenuItem&) const = default;
    };

    std::variant<Activate, SecondaryActivate, ContextMenu, Scroll, MenuItem> action;

    bool operator==(const TrayEvent&) const = default;
};

namespace dbus {

// Receives tray events on the connection's reader thread: it must be safe to
// call from there, and should hand the event on (to the main loop) at once.
using TrayEventSink = std::function<void(const TrayEvent&)>;

} // namespace dbus

} // namespace kuv
