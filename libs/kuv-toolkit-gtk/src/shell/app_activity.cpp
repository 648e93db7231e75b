/*
 * Reduces the activation of single windows to one flag for the whole application. A deferred check
 * looks through the application's windows, compares the result with the flag in the toolkit state
 * and reports a lifecycle phase only when it differs.
 */
#include "app_activity.hpp"

#include "../lib/toolkit_state.hpp"

#include <kuv/core/lifecycle.hpp>
#include <kuv/core/node_id.hpp>
#include <kuv/toolkit-gtk/event_delivery.hpp>
#include <kuv/toolkit-gtk/gobject_ptr.hpp>
#include <kuv/toolkit-gtk/main_loop.hpp>

#include <memory>

namespace kuv::gtk::detail {
namespace {

void check_application_active(GtkApplication* application) {
    bool active = false;
    for (GList* item = gtk_application_get_windows(application); item; item = item->next)
        active = active || gtk_window_is_active(GTK_WINDOW(item->data));
    auto& state = toolkit_state();
    if (active == state.app_active) return;
    state.app_active = active;
    const auto phase = active ? LifecyclePhase::DidBecomeActive : LifecyclePhase::WillResignActive;
    deliver_event(no_target, ev::Lifecycle{static_cast<std::uint8_t>(phase)});
}

} // namespace

void schedule_activity_check(GtkApplication* application) {
    if (!application) return;
    // Held weakly, since the application may be gone before the idle callback runs.
    auto target = std::make_shared<WeakRef<GtkApplication>>(application);
    defer_idle([target] {
        if (auto alive = target->get()) check_application_active(alive.get());
    });
}

} // namespace kuv::gtk::detail
