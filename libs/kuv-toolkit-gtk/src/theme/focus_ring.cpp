#include "focus_ring.hpp"

#include <gtk/gtk.h>

namespace kuv::gtk::detail {
namespace {

// Drawn inside the widget, so a parent that clips its children never hides it.
constexpr const char focus_ring_css[] =
    ".kuv-focusable:focus-visible { outline: 2px solid alpha(@accent_color, 0.5); outline-offset: -2px; }";

} // namespace

void install_focus_ring_css() {
    thread_local bool installed = false;
    if (installed) return;
    GdkDisplay* display = gdk_display_get_default();
    if (!display) return;
    GtkCssProvider* provider = gtk_css_provider_new();
    gtk_css_provider_load_from_data(provider, focus_ring_css, -1);
    gtk_style_context_add_provider_for_display(display, GTK_STYLE_PROVIDER(provider),
                                               GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    g_object_unref(provider);
    installed = true;
}

} // namespace kuv::gtk::detail
