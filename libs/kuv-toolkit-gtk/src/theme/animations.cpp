#include "animations.hpp"

#include <kuv/ambient/appearance.hpp>
#include <kuv/toolkit-gtk/signal.hpp>

#include <gtk/gtk.h>

#include <optional>
#include <string>

namespace kuv::gtk::theme {
namespace {

constexpr const char* animations_property = "gtk-enable-animations";

struct AnimationControl {
    // The desktop's value, kept from the moment the program switched
    // animations off; none while it follows the desktop.
    std::optional<bool> system_animations;
    // The program's own writes whose notification has not come yet: GLib
    // delivers a write made inside a notification only after it returns.
    unsigned own_writes = 0;
};

AnimationControl& animation_control() {
    thread_local AnimationControl control;
    return control;
}

bool animations_enabled(GtkSettings* settings) {
    gboolean enabled = TRUE;
    g_object_get(settings, animations_property, &enabled, nullptr);
    return enabled != FALSE;
}

// Called only while the setting is on, so the write always notifies.
void switch_animations_off(GtkSettings* settings) {
    ++animation_control().own_writes;
    g_object_set(settings, animations_property, FALSE, nullptr);
}

// The user's change is remembered while the toolkit's animations stay off.
void on_animations_setting_changed(GtkSettings* settings) {
    auto& control = animation_control();
    if (control.own_writes > 0) {
        --control.own_writes;
        return;
    }
    if (control.system_animations) {
        control.system_animations = animations_enabled(settings);
        if (*control.system_animations) switch_animations_off(settings);
    }
    refresh_reduce_motion();
}

} // namespace

void control_animations(const env::Reader& env) {
    const auto script = env("KUV_SCRIPT");
    const bool motion_reduced = reduce_motion();
    GtkSettings* settings = gtk_settings_get_default();
    if (!settings) return;
    // Connected first, so the notification of the program's own write below
    // is the one its count expects.
    connect<void(GtkSettings*, GParamSpec*)>(settings, (std::string("notify::") + animations_property).c_str(),
                                             [](GtkSettings* changed, GParamSpec*) { on_animations_setting_changed(changed); });
    if ((script && !script->empty()) || motion_reduced) {
        auto& control = animation_control();
        const bool enabled = animations_enabled(settings);
        if (!control.system_animations) control.system_animations = enabled;
        if (enabled) switch_animations_off(settings);
    }
}

bool system_reduce_motion() {
    if (const auto captured = animation_control().system_animations) return !*captured;
    GtkSettings* settings = gtk_settings_get_default();
    return settings && !animations_enabled(settings);
}

bool toolkit_animations_on() {
    GtkSettings* settings = gtk_settings_get_default();
    return settings && animations_enabled(settings);
}

} // namespace kuv::gtk::theme
