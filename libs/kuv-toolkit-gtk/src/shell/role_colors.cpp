/*
 * Gives each palette role a CSS colour expression and reads the resulting colour back from GTK.
 * With a display, a style sheet with one class per role is installed on first use, and a label
 * carrying the class is asked for its colour. Without one, the colour comes from a fixed light or
 * dark table. The expressions and both tables share one index, the role's number, so a change to
 * the order of roles must reach all three.
 */
#include "role_colors.hpp"

#include "../lib/per_thread.hpp"

#include <kuv/toolkit-gtk/gobject_ptr.hpp>

#include <adwaita.h>
#include <fmt/format.h>

#include <algorithm>
#include <array>

namespace kuv::gtk::detail {
namespace {

constexpr int kRoleCssPriority = 600;

struct RoleExpression {
    const char* color;   // a named colour, or the colour inside alpha()
    double alpha;        // 1: the colour as it is
};

// Indexed by `PaletteRole`.
constexpr std::array<RoleExpression, palette_role_count> kRoleExpressions{{
    {"accent_bg_color", 1}, {"window_fg_color", 1}, {"window_fg_color", 0.55}, {"window_bg_color", 1},
    {"view_bg_color", 1},   {"window_fg_color", 0.35}, {"view_fg_color", 0.5}, {"accent_color", 1},
    {"window_fg_color", 0.15}, {"window_fg_color", 0.1}, {"window_bg_color", 1}, {"popover_bg_color", 1},
    {"accent_bg_color", 0.3}, {"destructive_color", 1}, {"success_color", 1}, {"warning_color", 1},
}};

// Channels run from 0 to 255, alpha from 0 to 1.
struct RoleRgb {
    std::uint8_t red, green, blue;
    double alpha;
};

constexpr std::array<RoleRgb, palette_role_count> kLight{{
    {10, 102, 255, 1}, {29, 29, 31, 1}, {110, 110, 115, 1}, {255, 255, 255, 1}, {243, 242, 247, 1},
    {60, 60, 67, 0.3}, {60, 60, 67, 0.3}, {0, 102, 204, 1}, {60, 60, 67, 0.29}, {120, 120, 128, 0.2},
    {242, 242, 247, 1}, {255, 255, 255, 1}, {10, 102, 255, 0.25}, {255, 59, 48, 1}, {52, 199, 89, 1},
    {255, 149, 0, 1},
}};

constexpr std::array<RoleRgb, palette_role_count> kDark{{
    {63, 131, 255, 1}, {245, 245, 247, 1}, {152, 152, 157, 1}, {30, 30, 32, 1}, {44, 44, 46, 1},
    {235, 235, 245, 0.3}, {235, 235, 245, 0.3}, {77, 163, 255, 1}, {84, 84, 88, 0.6}, {120, 120, 128, 0.36},
    {22, 22, 24, 1}, {58, 58, 60, 1}, {63, 131, 255, 0.35}, {255, 69, 58, 1}, {48, 209, 88, 1},
    {255, 159, 10, 1},
}};

// Asks the library loaded at run time, not the headers of the build: 1.5 answers false, 1.6 and
// 2.0 answer true.
bool uses_css_variables() {
    return adw_get_major_version() > 1 || (adw_get_major_version() == 1 && adw_get_minor_version() >= 6);
}

struct RoleCss {
    GObjectPtr<GtkCssProvider> provider;
};

// The provider kept per thread marks the work as done, so later calls return at once. The rules
// name theme colours instead of fixed values, so they need no rewriting when the theme changes.
void install_role_css(GdkDisplay* display) {
    auto& installed = per_thread<RoleCss>();
    if (installed.provider) return;
    std::string css;
    // Role 13 gives `label.kuv-role-13 { color: @destructive_color; }` before 1.6, and
    // `var(--destructive-color)` as the colour from then on.
    for (std::size_t role = 0; role < palette_role_count; ++role)
        css += fmt::format("label.kuv-role-{} {{ color: {}; }}\n", role, palette_role_css(static_cast<PaletteRole>(role)));
    installed.provider = GObjectPtr<GtkCssProvider>::adopt(gtk_css_provider_new());
    gtk_css_provider_load_from_data(installed.provider.get(), css.c_str(), -1);
    gtk_style_context_add_provider_for_display(display, GTK_STYLE_PROVIDER(installed.provider.get()), kRoleCssPriority);
}

} // namespace

std::string palette_role_css(PaletteRole role) {
    // The remainder keeps a role number outside the table from reading past its end.
    const auto& expression = kRoleExpressions[static_cast<std::size_t>(role) % palette_role_count];
    // Variables are spelled with hyphens, named colours with underscores. For `window_fg_color` at
    // 0.55 the result is `alpha(var(--window-fg-color), 0.55)` or `alpha(@window_fg_color, 0.55)`.
    const std::string color = uses_css_variables() ? fmt::format("var(--{})", [&] {
        std::string name = expression.color;
        std::replace(name.begin(), name.end(), '_', '-');
        return name;
    }())
                                                   : fmt::format("@{}", expression.color);
    // An opaque role is the bare colour, without `alpha()` around it.
    if (expression.alpha == 1) return color;
    return fmt::format("alpha({}, {})", color, expression.alpha);
}

Rgba role_color(PaletteRole role) {
    const auto index = static_cast<std::size_t>(role) % palette_role_count;
    if (GdkDisplay* display = gdk_display_get_default()) {
        // The rules must be in place before the label's style is read, or its class would match
        // nothing.
        install_role_css(display);
        // The label is made anew for each call and never shown; it exists only to have its style
        // resolved.
        auto label = GObjectPtr<GtkWidget>::adopt(gtk_label_new(nullptr));
        gtk_widget_add_css_class(label.get(), fmt::format("kuv-role-{}", index).c_str());
        GdkRGBA color{};
        // gtk_widget_get_color arrived with GTK 4.10.
        G_GNUC_BEGIN_IGNORE_DEPRECATIONS
        gtk_style_context_get_color(gtk_widget_get_style_context(label.get()), &color);
        G_GNUC_END_IGNORE_DEPRECATIONS
        const auto unit = [](float channel) { return std::clamp(static_cast<double>(channel), 0.0, 1.0); };
        return {unit(color.red), unit(color.green), unit(color.blue), unit(color.alpha)};
    }
    // Without a display there is no style to resolve, so only the light or dark setting picks the
    // table.
    const bool dark = adw_style_manager_get_dark(adw_style_manager_get_default());
    const RoleRgb& rgb = (dark ? kDark : kLight)[index];
    return Rgba::from_bytes(rgb.red, rgb.green, rgb.blue, rgb.alpha);
}

} // namespace kuv::gtk::detail
