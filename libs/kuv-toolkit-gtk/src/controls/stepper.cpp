// The stepper: a spin button whose user changes become `Custom`
// "stepper:value" with the value as its shortest decimal text.
#include "controls/controls.hpp"

#include <kuv/base/panic.hpp>
#include <kuv/spec/control_props.hpp>
#include <kuv/spec/widget_store.hpp>
#include <kuv/toolkit-gtk/event_delivery.hpp>
#include <kuv/toolkit-gtk/signal.hpp>

namespace kuv::gtk {
namespace {

constexpr Size least_stepper_size{96, 24};

// Holds the same flag the "value-changed" handler captured, so that `update_stepper` can silence
// that handler from outside.
WidgetStore<UpdateFlag>& steppers() {
    thread_local WidgetStore<UpdateFlag> store;
    return store;
}

GtkWidget* create_stepper(const AnyValue& any_props, std::uint64_t node_key) {
    const auto* props = any_props.get<StepperProps>();
    if (!props) throw Panic("kuv renderer: props are not StepperProps");
    GtkWidget* spin = gtk_spin_button_new_with_range(props->min, props->max, props->step);
    // Must follow the constructor, which derives its own digits from the step: 0.25 would give one
    // decimal place, too few to show the step itself.
    gtk_spin_button_set_digits(GTK_SPIN_BUTTON(spin), props->digits);
    UpdateFlag updating = new_update_flag();
    while_updating(updating, [&] { gtk_spin_button_set_value(GTK_SPIN_BUTTON(spin), props->value); });
    connect<void(GtkSpinButton*)>(spin, "value-changed", [updating, node_key](GtkSpinButton* changed) {
        // GTK emits this signal for values set by code too; the flag is up during those, so only
        // other changes are delivered.
        if (*updating) return;
        deliver_event(node_key, ev::Custom{"stepper:value", shortest_decimal(gtk_spin_button_get_value(changed)), 0});
    });
    // The move comes last, once the handler has its own copy of the flag.
    steppers().insert(spin, std::move(updating));
    return spin;
}

void update_stepper(GtkWidget* widget, const AnyValue& value) {
    const auto* number = value.get<double>();
    const auto updating = steppers().get(widget);
    // A value that is not a double, or a widget with no stored flag, changes nothing.
    if (!number || !updating || !GTK_IS_SPIN_BUTTON(widget)) return;
    // The signal fires inside the set call, while the flag is still up, so the renderer's value
    // does not return as an event.
    while_updating(*updating, [&] { gtk_spin_button_set_value(GTK_SPIN_BUTTON(widget), *number); });
}

// The proposal is ignored: an offered width does not alter the answer.
Size measure_stepper(GtkWidget* widget, Proposal) { return natural_size_at_least(widget, least_stepper_size); }

} // namespace

RendererEntry stepper_entry() {
    return {"kuv.piece.stepper", &create_stepper, &update_stepper, &measure_stepper};
}

} // namespace kuv::gtk
