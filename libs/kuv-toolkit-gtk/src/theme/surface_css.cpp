/*
 * Turns container styles into CSS text and keeps one provider, one class and one stored entry per
 * decorated widget. Applying a style records it, generates the rule from the style and the box
 * size, and loads it into the widget's provider; later size or theme changes start again from the
 * recorded style. The rule is worked out while the entry is borrowed from the store and loaded
 * only after the borrow ends. A second table tracks which containers clip, so that ancestors can
 * be made to show overflow.
 */
#include "surface_css.hpp"

#include "../lib/store_widgets.hpp"
#include "../lib/toolkit_state.hpp"
#include "../shell/role_colors.hpp"

#include <kuv/base/overloaded.hpp>

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>

namespace kuv::gtk::theme {
namespace {

constexpr const char* kSurfaceProvider = "kuv-surface-provider";

// The widget is gone: its rule leaves the display, so it matches nothing.
void drop_surface(gpointer provider) {
    // The display may already be closed when the last widgets go; the reference is released either
    // way.
    if (GdkDisplay* display = gdk_display_get_default())
        gtk_style_context_remove_provider_for_display(display, GTK_STYLE_PROVIDER(provider));
    g_object_unref(provider);
}

// A new provider for the widget's rule, added for the display and held by
// the widget until it is finalised.
GtkCssProvider* own_surface_provider(GtkWidget* widget) {
    GtkCssProvider* provider = gtk_css_provider_new();
    if (GdkDisplay* display = gdk_display_get_default())
        gtk_style_context_add_provider_for_display(display, GTK_STYLE_PROVIDER(provider),
                                                   GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    // The reference from the provider's creation passes to the widget's data, and drop_surface
    // releases it when the widget is finalised.
    g_object_set_data_full(G_OBJECT(widget), kSurfaceProvider, provider, drop_surface);
    return provider;
}

// The shortest decimal that reads back as the same double, never with an
// exponent ("8" for 8.0, "0.5" for one half).
std::string plain_number(double value) {
    // Fixed notation can be long: the largest double has 309 digits and the smallest need over 320
    // characters, so 400 holds any finite value.
    std::array<char, 400> text{};
    const auto written = std::to_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed);
    return std::string(text.data(), written.ptr);
}

std::string four_decimals(double value) { return fmt::format("{:.4f}", value); }

int css_channel(double value) {
    // NaN is caught here because it would pass both comparisons and reach lround, whose result is
    // then unspecified.
    if (std::isnan(value) || value < 0) return 0;
    if (value > 1) return 255;
    // Rounds to the nearest step: 0.5 gives 127.5 and so 128.
    return static_cast<int>(std::lround(value * 255));
}

// The position function maps a stop's offset to a percentage along the gradient, so linear
// gradients can correct for the box while the others just multiply by 100.
std::string stop_list(const std::vector<GradientStop>& stops, auto position) {
    std::string out;
    for (const GradientStop& stop : stops) {
        if (!out.empty()) out += ", ";
        out += color_css(stop.color) + ' ' + four_decimals(position(stop.offset)) + '%';
    }
    return out;
}

const std::string transparent_css = "rgba(0,0,0,0)";

// The gradient's ends are fractions of the box, but CSS takes only an angle and runs its line
// through the centre. The stops are therefore moved along that line to where the real start and
// end fall.
std::string linear_image(const LinearGradient& gradient, double width, double height) {
    // Before the widget has a size the box counts as a unit square; set_surface_css generates the
    // rule again once the size is known.
    const bool sized = width > 0 && height > 0;
    const double w = sized ? width : 1, h = sized ? height : 1;
    const double sx = gradient.start_x * w, sy = gradient.start_y * h;
    const double dx = gradient.end_x * w - sx, dy = gradient.end_y * h - sy;
    const double length = std::hypot(dx, dy);
    // Coinciding ends have no direction and would divide by zero below. The last stop's colour
    // then fills the box, or transparent when there are no stops, written as a gradient of two
    // equal colours because the caller needs an image.
    if (length <= std::numeric_limits<double>::epsilon() || gradient.stops.empty()) {
        const std::string colour = length <= std::numeric_limits<double>::epsilon() && !gradient.stops.empty()
                                       ? color_css(gradient.stops.back().color)
                                       : transparent_css;
        return "linear-gradient(" + colour + ", " + colour + ")";
    }
    const double ux = dx / length, uy = dy / length;
    // CSS angles start at up and turn clockwise while y grows downwards, hence the negated uy: a
    // direction to the right (1, 0) gives 90 degrees, and down (0, 1) gives 180. The factor
    // converts radians to degrees.
    const double angle = std::atan2(ux, -uy) * 57.29577951308232;
    // The length CSS gives its gradient line for this angle, from corner to corner as projected on
    // the direction.
    const double line = std::abs(w * ux) + std::abs(h * uy);
    // How far the start lies from the box's centre along the direction, negative when before it.
    const double off = (sx - w / 2) * ux + (sy - h / 2) * uy;
    return "linear-gradient(" + four_decimals(angle) + "deg, " +
           stop_list(gradient.stops, [&](double offset) { return ((length * offset + off) / line + 0.5) * 100; }) +
           ")";
}

std::string background_declaration(const Fill& fill, double width, double height) {
    const auto percent = [](double offset) { return offset * 100; };
    return std::visit(
        Overloaded{
            [](const NoFill&) { return std::string(); },
            [](const Color& colour) { return "background-color: " + color_css(colour) + ";"; },
            [&](const LinearGradient& gradient) {
                return "background-image: " + linear_image(gradient, width, height) + ";";
            },
            [&](const RadialGradient& gradient) {
                if (gradient.stops.empty()) return std::string("background-image: none;");
                // The percentages apply to width and height separately, so a centred radius of 0.5
                // touches all four sides whatever the aspect. A negative radius counts as 0.
                const std::string r = four_decimals(std::max(gradient.radius, 0.0) * 100);
                return "background-image: radial-gradient(ellipse " + r + "% " + r + "% at " +
                       four_decimals(gradient.center_x * 100) + "% " + four_decimals(gradient.center_y * 100) +
                       "%, " + stop_list(gradient.stops, percent) + ");";
            },
            [&](const ConicGradient& gradient) {
                if (gradient.stops.empty()) return std::string("background-image: none;");
                // CSS starts a conic gradient at the top; adding 90 makes angle 0 start at the
                // right.
                return "background-image: conic-gradient(from " + four_decimals(gradient.angle + 90) + "deg at " +
                       four_decimals(gradient.center_x * 100) + "% " + four_decimals(gradient.center_y * 100) +
                       "%, " + stop_list(gradient.stops, percent) + ");";
            },
        },
        fill);
}

std::string class_name(GtkWidget* widget) {
    // The address is unique only while the widget lives. drop_surface removes the rule with the
    // widget, so a later widget at the same address does not pick up an old one.
    return fmt::format("kuv-surface-{}", reinterpret_cast<std::uintptr_t>(widget));
}

// A card is drawn by the theme's card style alone.
// Works the entry's rule out anew and answers whether it changed.
bool renew_rule(SurfaceEntry& entry) {
    std::string rule = entry.style.surface == surface_kind::card
                           ? std::string()
                           : css_background(entry.style, true, entry.width, entry.height);
    if (rule == entry.rule) return false;
    entry.rule = std::move(rule);
    return true;
}

// Outside the store's borrow: loading restyles widgets.
void load_rule(const SurfaceEntry& entry, GtkWidget* widget) {
    // Loading replaces whatever the provider held, so an empty rule clears the earlier decoration.
    const std::string css = fmt::format(".{} {{ {} }}", class_name(widget), entry.rule);
    gtk_css_provider_load_from_data(entry.provider, css.c_str(), static_cast<gssize>(css.size()));
}

void set_css_class(GtkWidget* widget, const char* css_class, bool on) {
    if (on) gtk_widget_add_css_class(widget, css_class);
    else gtk_widget_remove_css_class(widget, css_class);
}

// The named surfaces in the theme's own classes, beneath the widget's rule.
void show_named_surface(GtkWidget* widget, std::uint8_t surface) {
    // Both classes are set or removed on each call, so a widget that stops being a card loses the
    // class.
    set_css_class(widget, "card", surface == surface_kind::card);
    set_css_class(widget, "background", surface == surface_kind::window_background);
}

} // namespace

std::string color_css(const Color& color) {
    // Such a role is written by name and keeps its text when the theme changes; the colours
    // resolved below are fixed numbers until the rule is generated again.
    if (const auto* palette = std::get_if<Color::Palette>(&color.form()); palette && !palette->alpha)
        return detail::palette_role_css(palette->role);
    const Rgba rgba = color.resolve();
    // std::clamp would hand NaN back, so it is turned into fully transparent first.
    const double alpha = std::isnan(rgba.alpha) ? 0 : std::clamp(rgba.alpha, 0.0, 1.0);
    return fmt::format("rgba({},{},{},{})", css_channel(rgba.red), css_channel(rgba.green), css_channel(rgba.blue),
                       plain_number(alpha));
}

std::string css_background(const ContainerProps& style, bool border_as_shadow, double width, double height) {
    std::string out = background_declaration(style.fill, width, height);
    if (style.corner_radius > 0) {
        const auto corner = [&](std::uint8_t bit) {
            return plain_number((style.corners & bit) != 0 ? style.corner_radius : 0) + "px";
        };
        // CSS reads the four values clockwise from the top left. A radius of 8 on the two top
        // corners alone gives "8px 8px 0px 0px".
        out += "border-radius: " + corner(corner_top_left) + ' ' + corner(corner_top_right) + ' ' +
               corner(corner_bottom_right) + ' ' + corner(corner_bottom_left) + ';';
    }
    // Shadow and border share one box-shadow declaration, since a second one would override the
    // first.
    std::vector<std::string> shadows;
    if (style.shadow)
        shadows.push_back(plain_number(style.shadow->x) + "px " + plain_number(style.shadow->y) + "px " +
                          plain_number(std::max(style.shadow->blur, 0.0)) + "px " + color_css(style.shadow->color));
    if (border_as_shadow && style.border && style.border->width > 0) {
        // A border never grows past the middle of the box it outlines.
        double line = style.border->width;
        // A border of 8 in a box of 10 by 40 is drawn 5 wide. Without a known size the requested
        // width is kept.
        if (width > 0 && height > 0) line = std::min(line, 0.5 * std::min(width, height));
        shadows.push_back("inset 0 0 0 " + plain_number(line) + "px " + color_css(style.border->color));
    }
    if (!shadows.empty()) out += fmt::format("box-shadow: {};", fmt::join(shadows, ", "));
    return out;
}

void apply_surface_css(GtkWidget* widget, const ContainerProps& style) {
    show_named_surface(widget, style.surface);
    auto& entries = detail::toolkit_state().surface_styles;
    // The provider and the class are made only on the first call; later calls reuse them and
    // replace the style.
    if (!entries.contains(widget)) {
        SurfaceEntry created;
        created.provider = own_surface_provider(widget);
        gtk_widget_add_css_class(widget, class_name(widget).c_str());
        // This is 0 until GTK has allocated the widget, which the generators treat as an unknown
        // size.
        created.width = gtk_widget_get_width(widget);
        created.height = gtk_widget_get_height(widget);
        entries.insert(widget, std::move(created));
    }
    // A copy of the entry leaves the store, so load_rule can work without holding the borrow.
    const auto entry = entries.with_mut(widget, [&](SurfaceEntry& stored) {
        stored.style = style;
        renew_rule(stored);
        return stored;
    });
    load_rule(*entry, widget);
    // Clipping asked for wins over a shadow, and a shadow over rounded corners. A style with none
    // of the three leaves the overflow as it is.
    if (style.clip) {
        gtk_widget_set_overflow(widget, GTK_OVERFLOW_HIDDEN);
    } else if (style.shadow) {
        gtk_widget_set_overflow(widget, GTK_OVERFLOW_VISIBLE);
    } else if (style.corner_radius > 0) {
        gtk_widget_set_overflow(widget, GTK_OVERFLOW_HIDDEN);
    }
}

void set_surface_background(GtkWidget* widget, const Fill& fill) {
    const auto entry = detail::toolkit_state().surface_styles.get(widget);
    // A widget without an entry goes on even for an empty fill and gets a default style holding
    // just that fill.
    if (entry && entry->style.fill == fill) return;
    ContainerProps style = entry ? entry->style : ContainerProps{};
    style.fill = fill;
    apply_surface_css(widget, style);
}

void set_surface_css(GtkWidget* widget, double width, double height) {
    auto& entries = detail::toolkit_state().surface_styles;
    const auto entry = entries.get(widget);
    // Only linear gradients and borders put the box size into the rule; radial and conic ones use
    // percentages that CSS resolves itself.
    if (!entry || (!std::holds_alternative<LinearGradient>(entry->style.fill) && !entry->style.border)) return;
    if (entry->width == width && entry->height == height) return;
    bool renewed = false;
    const auto resized = entries.with_mut(widget, [&](SurfaceEntry& stored) {
        // The size is stored before renew_rule, which reads it from the entry.
        stored.width = width;
        stored.height = height;
        renewed = renew_rule(stored);
        return stored;
    });
    // A new size often leaves the text alone: a 2 pixel border on a solid fill stays 2 when the
    // box grows from 100 by 50 to 120 by 50, so nothing is restyled.
    if (renewed) load_rule(*resized, widget);
}

void mark_background_clip(GtkWidget* widget) {
    auto& clips = detail::toolkit_state().container_clips;
    // The lookup has three outcomes: no entry, false or true. Only true means already marked, so
    // repeated calls end here.
    if (clips.get(widget) == true) return;
    clips.insert(widget, true);
    show_overflow_of_ancestors(widget);
}

void show_overflow_of_ancestors(GtkWidget* widget) {
    auto& clips = detail::toolkit_state().container_clips;
    if (clips.get(widget) != true) return;
    for (GtkWidget* ancestor = gtk_widget_get_parent(widget); ancestor; ancestor = gtk_widget_get_parent(ancestor)) {
        // False stands for a container not yet marked. A missing entry or true ends the walk, so
        // each ancestor is changed at most once per marking.
        if (clips.get(ancestor) != false) return;
        clips.insert(ancestor, true);
        gtk_widget_set_overflow(ancestor, GTK_OVERFLOW_VISIBLE);
    }
}

void refresh_surfaces() {
    auto& entries = detail::toolkit_state().surface_styles;
    // Each style is looked up again and copied, because applying it writes to the same store; a
    // widget that has left the store by then is skipped.
    for (GtkWidget* widget : widgets_in(entries)) {
        if (const auto style = entries.get(widget, [](const SurfaceEntry& entry) { return entry.style; }))
            apply_surface_css(widget, *style);
    }
}

std::optional<Rgba> surface_fill_colour(GtkWidget* widget) {
    // Reads the recorded style rather than the loaded CSS, so the answer follows the palette even
    // before the rule is generated again.
    const auto entry = detail::toolkit_state().surface_styles.get(widget);
    if (!entry) return std::nullopt;
    const auto* colour = std::get_if<Color>(&entry->style.fill);
    if (!colour) return std::nullopt;
    return colour->resolve();
}

std::optional<ShownSurface> shown_surface(GtkWidget* widget) {
    // show_named_surface leaves at most one of the two classes on, so the order of these tests
    // matters only for classes set elsewhere.
    if (gtk_widget_has_css_class(widget, "card")) return ShownSurface::Card;
    if (gtk_widget_has_css_class(widget, "background")) return ShownSurface::WindowBackground;
    return std::nullopt;
}

std::optional<std::string> surface_rule(GtkWidget* widget) {
    const auto entry = detail::toolkit_state().surface_styles.get(widget);
    // An empty string means a decoration that draws nothing of its own, as for a card, and differs
    // from none.
    return entry ? std::optional<std::string>(entry->rule) : std::nullopt;
}

} // namespace kuv::gtk::theme
