// What the native controls share: the label for props of the wrong type,
// the switch's and slider's updates, typed-in text and the registry
// entries of this library's controls.
#include "controls/controls.hpp"
#include "input/kept_keyboard.hpp"
#include "tree/widgets.hpp"

#include <kuv/core/tree_ops.hpp>
#include <kuv/spec/placeholder.hpp>

#include <algorithm>
#include <array>
#include <charconv>
#include <string>

namespace kuv::gtk {

GtkWidget* placeholder_label(std::string_view kind) {
    placeholder::report(kind, "gtk");
    GtkWidget* label = gtk_label_new(("⟨" + std::string(kind) + "⟩").c_str());
    gtk_widget_add_css_class(label, "kuv-placeholder");
    gtk_widget_add_css_class(label, "dim-label");
    return label;
}

// A switch or a slider shows the value its piece now holds; the change it
// reports for that is not the user's and is not delivered.
bool apply_toggle_update(GtkWidget* widget, const ToggleUpdate& update) {
    if (!GTK_IS_SWITCH(widget)) return false;
    if (const auto* checked = std::get_if<toggle_update::Checked>(&update)) {
        show_widget_value(widget, checked->on ? 1 : 0);
    } else {
        set_sensitive_keeping_keyboard(widget, std::get<toggle_update::Enabled>(update).enabled);
    }
    return true;
}

// A slider over no usable range stays where it is and takes no input.
bool apply_slider_update(GtkWidget* widget, const SliderUpdate& update) {
    const auto shown = shown_slider(widget);
    if (!shown) return false;
    if (const auto* position = std::get_if<slider_update::Position>(&update)) {
        if (const auto moved = slider_move(*shown, shown->value, position->value)) show_widget_value(widget, *moved);
    } else {
        gtk_widget_set_sensitive(widget, shown->usable && std::get<slider_update::Enabled>(update).enabled);
    }
    return true;
}

Size natural_size_at_least(GtkWidget* widget, Size least, std::optional<double> proposed_width) {
    int natural_width = 0, natural_height = 0;
    gtk_widget_measure(widget, GTK_ORIENTATION_HORIZONTAL, -1, nullptr, &natural_width, nullptr, nullptr);
    gtk_widget_measure(widget, GTK_ORIENTATION_VERTICAL, -1, nullptr, &natural_height, nullptr, nullptr);
    const double width = proposed_width.value_or(natural_width);
    return {std::max(width, least.width), std::max<double>(natural_height, least.height)};
}

std::string shortest_decimal(double value) {
    // Fixed notation of a double needs at most 309 integer and 767 fraction digits.
    std::array<char, 1100> digits{};
    const auto written = std::to_chars(digits.data(), digits.data() + digits.size(), value, std::chars_format::fixed);
    return std::string(digits.data(), written.ptr);
}

std::vector<RendererEntryFn> native_control_entries() {
    return {&color_picker_entry, &combo_box_entry, &date_picker_entry,
            &search_field_entry, &stepper_entry,   &time_picker_entry};
}

} // namespace kuv::gtk
