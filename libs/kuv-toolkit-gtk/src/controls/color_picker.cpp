// The colour picker: a colour button (GTK 4.8 has no colour dialog button)
// whose user choices become `Custom` "colorpicker:value" with the red,
// green, blue and alpha channels as shortest decimal texts.
#include "controls/controls.hpp"

#include <kuv/base/panic.hpp>
#include <kuv/spec/control_props.hpp>
#include <kuv/spec/widget_store.hpp>
#include <kuv/toolkit-gtk/event_delivery.hpp>
#include <kuv/toolkit-gtk/signal.hpp>

namespace kuv::gtk {
namespace {

constexpr Size least_color_picker_size{44, 24};

// Holds each button's update flag, so that `update_color_picker` sets the same one the button's
// handler reads.
WidgetStore<UpdateFlag>& color_pickers() {
    thread_local WidgetStore<UpdateFlag> store;
    return store;
}

// GdkRGBA holds single precision, as the colour dialog button does.
GdkRGBA single_precision(const Rgba& color) {
    return {static_cast<float>(color.red), static_cast<float>(color.green), static_cast<float>(color.blue),
            static_cast<float>(color.alpha)};
}

// The channels are floats widened to double, so the text shows the single-precision value: opaque
// red gives "1 0 0 1" and 0.5 stays "0.5", but 0.1 becomes "0.10000000149011612".
std::string channels_text(const GdkRGBA& color) {
    return shortest_decimal(color.red) + " " + shortest_decimal(color.green) + " " + shortest_decimal(color.blue) +
           " " + shortest_decimal(color.alpha);
}

// Props of another type throw before any widget is made. The first colour is set before the
// handler is connected, so it raises no event.
GtkWidget* create_color_picker(const AnyValue& any_props, std::uint64_t node_key) {
    const auto* props = any_props.get<ColorProps>();
    if (!props) throw Panic("kuv renderer: props are not ColorProps");
    GtkWidget* button = gtk_color_button_new();
    gtk_color_chooser_set_use_alpha(GTK_COLOR_CHOOSER(button), props->with_alpha);
    if (!props->title.empty()) gtk_color_button_set_title(GTK_COLOR_BUTTON(button), props->title.c_str());
    UpdateFlag updating = new_update_flag();
    const GdkRGBA color = single_precision(props->color);
    while_updating(updating, [&] { gtk_color_chooser_set_rgba(GTK_COLOR_CHOOSER(button), &color); });
    // The notification runs inside the call that sets the colour, while the flag is still true;
    // that is how the handler tells the renderer's colours from the user's.
    connect<void(GObject*, GParamSpec*)>(button, "notify::rgba", [updating, node_key](GObject* changed, GParamSpec*) {
        if (*updating) return;
        GdkRGBA chosen;
        gtk_color_chooser_get_rgba(GTK_COLOR_CHOOSER(changed), &chosen);
        deliver_event(node_key, ev::Custom{"colorpicker:value", channels_text(chosen), 0});
    });
    // The handler already has its own copy of the shared pointer, so the original can be moved
    // into the store.
    color_pickers().insert(button, std::move(updating));
    return button;
}

// A value that is not a colour, or a widget without a stored flag, is ignored. Creation therefore
// has to come first.
void update_color_picker(GtkWidget* widget, const AnyValue& value) {
    const auto* color = value.get<Rgba>();
    const auto updating = color_pickers().get(widget);
    if (!color || !updating || !GTK_IS_COLOR_BUTTON(widget)) return;
    const GdkRGBA shown = single_precision(*color);
    while_updating(*updating, [&] { gtk_color_chooser_set_rgba(GTK_COLOR_CHOOSER(widget), &shown); });
}

// The proposal plays no part: the button asks for its natural size, raised to the least size where
// smaller.
Size measure_color_picker(GtkWidget* widget, Proposal) {
    return natural_size_at_least(widget, least_color_picker_size);
}

} // namespace

RendererEntry color_picker_entry() {
    return {"kuv.piece.colorpicker", &create_color_picker, &update_color_picker, &measure_color_picker};
}

} // namespace kuv::gtk
