/*
 * Works out the size a built-in kind asks for from its name, its widget and the proposed width and
 * height. kind_size tries the kinds in turn and takes the proposal, a default or a measurement,
 * often with a floor; natural_size_of supplies GTK's own measurement with the widget's size
 * request lifted for the moment.
 */
#include "kind_measure.hpp"

#include "../nav/nav_menu.hpp"
#include "../text/label_measure.hpp"
#include "controls/controls.hpp"

#include "../lib/pixel_sizes.hpp"

#include <algorithm>

namespace kuv::gtk {
namespace {

constexpr double default_control_width = 180;
constexpr double least_control_height = 24;
constexpr double least_bar_height = 6;
constexpr Size least_picker_size{60, 22};
constexpr double menu_width = 220, menu_row_height = 36, menu_padding = 8;
constexpr double least_list_item_height = 44;

double or_zero(std::optional<double> length) { return length.value_or(0); }

} // namespace

Size natural_size_of(GtkWidget* widget, int for_width) {
    int width = 0, height = 0;
    without_size_request(widget, [&] {
        gtk_widget_measure(widget, GTK_ORIENTATION_HORIZONTAL, -1, nullptr, &width, nullptr, nullptr);
        // Only the height depends on for_width; the width returned stays the unconstrained natural
        // one.
        gtk_widget_measure(widget, GTK_ORIENTATION_VERTICAL, for_width, nullptr, &height, nullptr, nullptr);
    });
    return {static_cast<double>(width), static_cast<double>(height)};
}

std::optional<Size> kind_size(std::string_view kind, GtkWidget* widget, Proposal proposal) {
    const auto& [p, q] = proposal;
    // These kinds fill what they are offered, and a side without a proposal becomes 0.
    if (kind == "kuv.list" || kind == "kuv.tree" || kind == "kuv.canvas") return Size{or_zero(p), or_zero(q)};
    if (kind == "kuv.divider") return Size{or_zero(p), 1};
    if (kind == "kuv.progress") {
        // A fixed size from the widget wins over the proposal; otherwise the widget is treated as
        // a bar.
        if (const auto spinner = fixed_native_size(widget)) return spinner;
        return Size{p.value_or(default_control_width), std::max(natural_size_of(widget).height, least_bar_height)};
    }
    if (kind == "kuv.slider" || kind == "kuv.text_field")
        return Size{p.value_or(default_control_width), std::max(natural_size_of(widget).height, least_control_height)};
    if (kind == "kuv.picker") {
        const Size natural = natural_size_of(widget);
        // The floors work per side: a natural 40 by 30 becomes 60 by 30.
        return Size{std::max(natural.width, least_picker_size.width), std::max(natural.height, least_picker_size.height)};
    }
    if (kind == "kuv.nav_menu") {
        const auto rows = static_cast<double>(nav::nav_menu_item_count(widget).value_or(0));
        // Three items with no height proposed give 36 * 3 + 8 = 116; an unknown count leaves the
        // padding alone, 8.
        return Size{p.value_or(menu_width), q.value_or(menu_row_height * rows + menu_padding)};
    }
    if (kind == "kuv.text_area") return measure_text_area(widget, proposal).value_or(natural_size_of(widget));
    if (kind == "kuv.list_item") {
        // Measured at the proposed width, so text that wraps in a narrow row makes it taller.
        const Size natural = natural_size_of(widget, p ? detail::round_to_int(*p) : -1);
        return Size{p.value_or(natural.width), std::max(natural.height, least_list_item_height)};
    }
    if (kind == "kuv.label") return text::measure_label(widget, proposal).value_or(natural_size_of(widget));
    return std::nullopt;
}

} // namespace kuv::gtk
