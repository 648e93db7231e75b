// The progress node: a bar for a fraction, else the activity indicator, a
// spinner of a fixed side that the layout measures as that side.
#include "controls/controls.hpp"

#include <kuv/spec/progress_props.hpp>
#include <kuv/spec/widget_store.hpp>

#include <cmath>

namespace kuv::gtk {
namespace {

constexpr int large_spinner_side = 48;
constexpr int regular_spinner_side = 24;

WidgetStore<int>& fixed_native_sides() {
    thread_local WidgetStore<int> store;
    return store;
}

void set_spinning(GtkSpinner* spinner, bool spinning) {
    if (spinning) gtk_spinner_start(spinner);
    else gtk_spinner_stop(spinner);
}

// A spinner of 48 points square when large, else 24, started or stopped.
GtkWidget* activity_spinner_new(bool animating, bool large) {
    GtkWidget* spinner = gtk_spinner_new();
    const int side = large ? large_spinner_side : regular_spinner_side;
    gtk_widget_set_size_request(spinner, side, side);
    fixed_native_sides().insert(spinner, side);
    set_spinning(GTK_SPINNER(spinner), animating);
    return spinner;
}

} // namespace

GtkWidget* build_progress(const AnyValue& any_props) {
    const auto* props = any_props.get<ProgressProps>();
    if (props && !props->has_value) return activity_spinner_new(props->spinning, props->large);
    GtkWidget* bar = gtk_progress_bar_new();
    if (props) gtk_progress_bar_set_fraction(GTK_PROGRESS_BAR(bar), props->value);
    return bar;
}

bool apply_progress_update(GtkWidget* widget, const ProgressUpdate& update) {
    if (const auto* spinning = std::get_if<progress_update::Spinning>(&update); spinning && GTK_IS_SPINNER(widget)) {
        set_spinning(GTK_SPINNER(widget), spinning->on);
        return true;
    }
    if (const auto* fraction = std::get_if<progress_update::Fraction>(&update); fraction && GTK_IS_PROGRESS_BAR(widget)) {
        // A change too small to see leaves the bar, and its redraw, alone.
        GtkProgressBar* bar = GTK_PROGRESS_BAR(widget);
        if (std::abs(gtk_progress_bar_get_fraction(bar) - fraction->value) > 0.0001)
            gtk_progress_bar_set_fraction(bar, fraction->value);
        return true;
    }
    return false;
}

std::optional<Size> fixed_native_size(GtkWidget* widget) {
    const auto side = fixed_native_sides().get(widget);
    if (!side) return std::nullopt;
    return Size{static_cast<double>(*side), static_cast<double>(*side)};
}

} // namespace kuv::gtk
