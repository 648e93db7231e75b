// The renderer of slot nodes: an empty fixed container that the framework
// fills with the slot's content and the panel renderer moves into place.
#include "settings_gtk_state.hpp"

#include <kuv/base/panic.hpp>
#include <kuv/base/thread_slot.hpp>
#include <kuv/piece-settings/slots.hpp>
#include <kuv/toolkit-gtk/renderer_registry.hpp>

#include <cmath>
#include <limits>

namespace kuv::settings::gtk {

namespace {

// Holds the thread's shared settings state and keeps track of which widget stands for which slot.
// create_slot enters each new container in two maps, slot id to widget and widget to slot id.
// Other code finds the container by id through slot_widget, while teardown_slot starts from the
// widget and uses the second map to reach the entry in the first. whole_points is the rounding
// shared by code that passes sizes to GTK.
constinit thread_local ThreadSlot<SettingsGtkState> t_settings_gtk{
    "kuv-piece-settings: GTK renderer state used during thread teardown"};

GtkWidget* create_slot(const AnyValue& props_value, std::uint64_t) {
    const auto* props = props_value.get<SlotProps>();
    if (!props) throw Panic("kuv renderer: props are not SlotProps");
    GtkWidget* widget = gtk_fixed_new();
    // A hidden slot still gets a widget and map entries, so it can be found by id, but it is not
    // drawn and takes neither pointer input nor focus.
    if (props->mode == SlotMode::Hidden) {
        gtk_widget_set_visible(widget, FALSE);
        gtk_widget_set_can_target(widget, FALSE);
        gtk_widget_set_can_focus(widget, FALSE);
    }
    SettingsGtkState& state = settings_gtk_state();
    // If the id already had a widget, the new one replaces it, and the old reference is kept here
    // until the borrow has ended, since releasing it may destroy the widget.
    WidgetRef displaced;
    {
        auto widgets = state.slot_widgets.borrow();
        auto& entry = (*widgets)[props->slot_id];
        displaced = std::exchange(entry, WidgetRef::share(widget));
    }
    state.slot_ids.borrow()->insert_or_assign(widget, props->slot_id);
    return widget;
}

// Slot nodes are never changed in place.
void update_slot(GtkWidget*, const AnyValue&) {}

// The slot's real size comes from its layout.
Size measure_slot(GtkWidget*, Proposal proposal) { return {proposal.width.value_or(0), proposal.height.value_or(0)}; }

void teardown_slot(GtkWidget* widget) {
    SettingsGtkState* alive = settings_gtk_state_if_alive();
    if (!alive) return;
    SettingsGtkState& state = *alive;
    // The framework passes only the widget, so its slot id is looked up first. The two maps are
    // borrowed one after the other, never together.
    std::optional<std::uint64_t> slot_id;
    {
        auto ids = state.slot_ids.borrow();
        if (const auto found = ids->find(widget); found != ids->end()) {
            slot_id = found->second;
            ids->erase(found);
        }
    }
    if (!slot_id) return;
    // Outlives the borrow below for the same reason as `displaced` in create_slot.
    WidgetRef released;
    {
        auto widgets = state.slot_widgets.borrow();
        if (const auto found = widgets->find(*slot_id); found != widgets->end()) {
            released = std::move(found->second);
            widgets->erase(found);
        }
    }
}

const kuv::gtk::RendererRegistration slot_registration{[] {
    return kuv::gtk::RendererEntry{slot_node_kind, &create_slot, &update_slot, &measure_slot, &teardown_slot};
}};

} // namespace

// 2.5 gives 3, -2.5 gives -3 and 1e12 gives 2147483647. The limits are compared as doubles because
// casting an out-of-range double to int is undefined, and NaN needs its own test because it would
// pass both comparisons and reach the cast.
int whole_points(double value) {
    if (std::isnan(value)) return 0;
    const double whole = std::round(value);
    if (whole >= std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
    if (whole <= std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
    return static_cast<int>(whole);
}

SettingsGtkState& settings_gtk_state() { return t_settings_gtk.get(); }

SettingsGtkState* settings_gtk_state_if_alive() { return t_settings_gtk.if_alive(); }

// Returns a reference of its own, so the caller can use the widget after the borrow has ended, or
// an empty one when the id has no widget.
WidgetRef slot_widget(std::uint64_t slot_id) {
    const auto widgets = settings_gtk_state().slot_widgets.borrow();
    const auto found = widgets->find(slot_id);
    return found == widgets->end() ? WidgetRef{} : WidgetRef::share(found->second.get());
}

} // namespace kuv::settings::gtk
