/*
 * Builds a scrolled window that moves along one axis around a `GtkFixed`, and moves its viewport
 * on request. The scroll policy set at building is the only record of the axis: later calls read
 * it back from GTK to pick the adjustment or the side to size. The content is remembered as object
 * data on the scrolled window, which also tells these views from other scrolled windows. Moving to
 * an origin first widens the adjustments to the known content, then either glides or ends a
 * running glide and jumps.
 */
#include "scroll_view.hpp"

#include "scroll_glide.hpp"

#include "../lib/pixel_sizes.hpp"
#include "../lib/toolkit_state.hpp"

#include <kuv/spec/scroll_props.hpp>
#include <kuv/toolkit-gtk/event_delivery.hpp>
#include <kuv/toolkit-gtk/gobject_ptr.hpp>
#include <kuv/toolkit-gtk/scrolling.hpp>
#include <kuv/toolkit-gtk/signal.hpp>

#include <algorithm>

namespace kuv::gtk {
namespace {

constexpr const char* content_key = "kuv-scroll-content";
// Hidden indicators: still scrollable by wheel, touch and keys, without bars.
GtkPolicyType moving_policy(const ScrollProps& props) {
    // `GTK_POLICY_NEVER` would hide the bars too, but it also ends scrolling on that axis, and
    // `axis_adjustment` would read it as the axis that does not move.
    return props.indicators_hidden ? GTK_POLICY_EXTERNAL : GTK_POLICY_AUTOMATIC;
}

GtkAdjustment* axis_adjustment(GtkScrolledWindow* scroll) {
    GtkPolicyType horizontal{}, vertical{};
    gtk_scrolled_window_get_policy(scroll, &horizontal, &vertical);
    return horizontal == GTK_POLICY_NEVER ? gtk_scrolled_window_get_vadjustment(scroll)
                                          : gtk_scrolled_window_get_hadjustment(scroll);
}

// The adjustment is chosen once, when connecting, so the policy must be set before this is called.
void report_values(GtkScrolledWindow* scroll, std::uint64_t node_key) {
    connect<void(GtkAdjustment*)>(axis_adjustment(scroll), "value-changed", [node_key](GtkAdjustment* moved) {
        deliver_event(node_key, ev::ScrollValue{gtk_adjustment_get_value(moved)});
    });
}

// Lets the adjustment reach a content end the framework knows before GTK
// has measured the content.
void reach(GtkAdjustment* adjustment, double content, double viewport) {
    // A page size of 0 means GTK has not allocated the view yet, and the framework's viewport
    // length stands in. With content 1500 and viewport 400, an adjustment still at 0 gets upper
    // 1500 and page 400, so values up to 1100 can be set.
    const double page = gtk_adjustment_get_page_size(adjustment) > 0 ? gtk_adjustment_get_page_size(adjustment) : viewport;
    // The range is only ever widened here; a larger end that GTK has measured stays.
    const double upper = std::max(gtk_adjustment_get_upper(adjustment), content);
    // An adjustment that already fits is left alone, so its listeners hear of no change.
    if (upper != gtk_adjustment_get_upper(adjustment) || page != gtk_adjustment_get_page_size(adjustment)) {
        gtk_adjustment_configure(adjustment, gtk_adjustment_get_value(adjustment), gtk_adjustment_get_lower(adjustment),
                                 upper, gtk_adjustment_get_step_increment(adjustment),
                                 gtk_adjustment_get_page_increment(adjustment), page);
    }
}

// A scroll view shows what lies behind it, as a page of cards stands on the
// window's background; viewports elsewhere keep the view's. The rule goes
// in for the display with the first scroll view and stays.
void install_scroll_css() {
    bool& installed = detail::toolkit_state().scroll_css_installed;
    GdkDisplay* display = gdk_display_get_default();
    // Without a display the flag stays unset, so a later scroll view tries again.
    if (installed || !display) return;
    const auto provider = GObjectPtr<GtkCssProvider>::adopt(gtk_css_provider_new());
    gtk_css_provider_load_from_data(
        provider.get(), "scrolledwindow.kuv-scroll, scrolledwindow.kuv-scroll > viewport { background: none; }", -1);
    gtk_style_context_add_provider_for_display(display, GTK_STYLE_PROVIDER(provider.get()),
                                               GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    installed = true;
}

} // namespace

GtkWidget* build_scroll(const AnyValue& any_props, std::uint64_t node_key) {
    const auto* given = any_props.get<ScrollProps>();
    // Props of another type, or none, give a view with the default props.
    const ScrollProps props = given ? *given : ScrollProps{};
    GtkWidget* scroll = gtk_scrolled_window_new();
    auto* scrolled = GTK_SCROLLED_WINDOW(scroll);
    if (props.axis == ScrollAxis::Horizontal) gtk_scrolled_window_set_policy(scrolled, moving_policy(props), GTK_POLICY_NEVER);
    else gtk_scrolled_window_set_policy(scrolled, GTK_POLICY_NEVER, moving_policy(props));
    install_scroll_css();
    gtk_widget_add_css_class(scroll, "kuv-scroll");
    GtkWidget* content = gtk_fixed_new();
    gtk_scrolled_window_set_child(scrolled, content);
    // GTK wraps the fixed container in a viewport, so the window's direct child is not the
    // content; hence this entry. It holds no reference and is valid as long as the content stays
    // in the view.
    g_object_set_data(G_OBJECT(scroll), content_key, content);
    if (props.report_offsets) attach_scroll_offset(scroll, node_key);
    if (props.report_phases) attach_kinetic_scroll(scroll, node_key);
    if (props.report_value) report_values(scrolled, node_key);
    return scroll;
}

bool apply_scroll_value(GtkWidget* scroll, double value) {
    // The type is tested first, because the lookup needs a valid object; the lookup then refuses
    // scrolled windows that were not built here. GTK clamps the value to the adjustment's range.
    if (!GTK_IS_SCROLLED_WINDOW(scroll) || !scroll_content_host(scroll)) return false;
    gtk_adjustment_set_value(axis_adjustment(GTK_SCROLLED_WINDOW(scroll)), value);
    return true;
}

void set_scrollable_extent(GtkScrolledWindow* scroll, Size content) {
    GtkWidget* host = scroll_content_host(GTK_WIDGET(scroll));
    if (!host) return;
    GtkPolicyType horizontal{}, vertical{};
    gtk_scrolled_window_get_policy(scroll, &horizontal, &vertical);
    // Negative lengths become 0, since GTK reads -1 as no request at all.
    const auto length = [](double value) { return detail::ceil_to_int(std::max(value, 0.0)); };
    // A vertical view with content 320 by 1500 requests -1 by 1500: the width is left to the view,
    // the height makes it scroll.
    gtk_widget_set_size_request(host, horizontal == GTK_POLICY_NEVER ? -1 : length(content.width),
                                vertical == GTK_POLICY_NEVER ? -1 : length(content.height));
}

GtkWidget* scroll_content_host(GtkWidget* scroll) {
    return static_cast<GtkWidget*>(g_object_get_data(G_OBJECT(scroll), content_key));
}

ev::Point viewport_origin(GtkScrolledWindow* scroll) {
    return {gtk_adjustment_get_value(gtk_scrolled_window_get_hadjustment(scroll)),
            gtk_adjustment_get_value(gtk_scrolled_window_get_vadjustment(scroll))};
}

void show_viewport_origin(GtkScrolledWindow* scroll, ev::Point origin, Size content, Size viewport, ScrollMotion motion) {
    GtkAdjustment* horizontal = gtk_scrolled_window_get_hadjustment(scroll);
    GtkAdjustment* vertical = gtk_scrolled_window_get_vadjustment(scroll);
    // Must come before either kind of move, because an adjustment clamps a value to the range it
    // knows.
    reach(horizontal, content.width, viewport.width);
    reach(vertical, content.height, viewport.height);
    if (motion == ScrollMotion::Animated) {
        glide_viewport(scroll, origin);
        return;
    }
    // A glide left running would pull the view away again on its next frame.
    stop_glide(scroll);
    gtk_adjustment_set_value(horizontal, origin.x);
    gtk_adjustment_set_value(vertical, origin.y);
}

} // namespace kuv::gtk
