/*
 * Answers how well this toolkit supports a capability, given its code. Fixed lists decide first,
 * three codes are then decided by what the running system offers, and the remaining codes below
 * cap_count count as native.
 */
#include "../tray/status_items.hpp"

#include <kuv/toolkit-gtk/renderer_registry.hpp>

#include <dlfcn.h>

#include <algorithm>
#include <array>

namespace kuv::gtk {
namespace {

// A code belongs in at most one of these two lists; in both, it would be reported as partial,
// since this list is searched first.
constexpr std::array<std::uint16_t, 10> partial_caps{3, 5, 6, 7, 20, 46, 50, 54, 86, 90};
constexpr std::array<std::uint16_t, 34> unsupported_caps{14, 15, 17, 18, 21, 22, 23, 26, 31, 32, 36, 37,
                                                         39, 47, 48, 52, 55, 56, 67, 72, 73, 74, 76, 77,
                                                         78, 79, 83, 87, 89, 91, 94, 95, 96, 97};
constexpr std::uint16_t announce_cap = 64;
constexpr std::uint16_t transparent_window_cap = 82;
constexpr std::uint16_t status_item_cap = 85;

// Looked up by name at run time, so the program needs no link to a function that older GTK 4
// releases lack.
bool gtk_can_announce() { return dlsym(RTLD_DEFAULT, "gtk_accessible_announce") != nullptr; }

bool display_is_transparent() {
    GdkDisplay* display = gdk_display_get_default();
    return display && gdk_display_is_composited(display) && gdk_display_is_rgba(display);
}

SupportLevel native_if(bool supported) { return supported ? SupportLevel::Native : SupportLevel::Unsupported; }

} // namespace

SupportLevel capability_level_of(Cap cap) {
    const auto code = static_cast<std::uint16_t>(cap);
    // Without this check an unknown code would fall through to the default and be called native.
    if (code >= cap_count) return SupportLevel::Unsupported;
    if (std::ranges::find(partial_caps, code) != partial_caps.end()) return SupportLevel::Partial;
    if (std::ranges::find(unsupported_caps, code) != unsupported_caps.end()) return SupportLevel::Unsupported;
    // The three codes here must stay out of both lists, or their checks would never run.
    switch (code) {
    case announce_cap: return native_if(gtk_can_announce());
    case transparent_window_cap: return native_if(display_is_transparent());
    case status_item_cap: return native_if(tray::status_watcher_present());
    default: return SupportLevel::Native;
    }
}

} // namespace kuv::gtk
