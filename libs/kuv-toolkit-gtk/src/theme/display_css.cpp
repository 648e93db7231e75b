#include "display_css.hpp"

#include <gtk/gtk.h>

namespace kuv::gtk::detail {

namespace {

constexpr const char display_css[] =
    // The keyboard ring, drawn inside the widget, so a parent that clips its
    // children never hides it.
    ".kuv-focusable:focus-visible { outline: 2px solid alpha(@accent_color, 0.5); outline-offset: -2px; }"
    // The text area looks like the theme's own fields, in its colours for
    // light and dark: a rounded border on the view's background, the ring in
    // the accent colour.
    ".kuv-text-area { border: 1px solid @borders; border-radius: 6px; background-color: @view_bg_color; }"
    ".kuv-text-area textview, .kuv-text-area textview > text { background-color: transparent; }"
    ".kuv-text-area:focus-within { outline: 2px solid alpha(@accent_color, 0.5); outline-offset: -2px; }"
    ".kuv-text-area scrollbar slider { min-height: 8px; }"
    // List rows: no padding of their own, a pinned row opaque, separators
    // between activatable rows when asked for.
    "listview.kuv-list > row { padding-top: 0; padding-bottom: 0; }"
    // A list that holds the keyboard itself, having no row to give it to
    // (an empty list shows only its message), is ringed as a row would be.
    "listview.kuv-list:focus-visible { outline: 2px solid alpha(@accent_color, 0.5); outline-offset: -2px; }"
    ".kuv-list-pinned { background-color: @view_bg_color; box-shadow: 0 1px alpha(currentColor, 0.12); }"
    "listview.kuv-separators > row.activatable { border-bottom: 1px solid alpha(currentColor, 0.18); }";

} // namespace

void install_display_css() {
    thread_local bool installed = false;
    if (installed) return;
    GdkDisplay* display = gdk_display_get_default();
    if (display == nullptr) return;
    GtkCssProvider* provider = gtk_css_provider_new();
    gtk_css_provider_load_from_data(provider, display_css, -1);
    gtk_style_context_add_provider_for_display(display, GTK_STYLE_PROVIDER(provider),
                                               GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    g_object_unref(provider);
    installed = true;
}

} // namespace kuv::gtk::detail
