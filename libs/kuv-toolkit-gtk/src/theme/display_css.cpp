#include "display_css.hpp"

#include <gtk/gtk.h>

namespace kuv::gtk::detail {

void add_display_css_once(bool& installed, const char* css) {
    if (installed) return;
    GdkDisplay* display = gdk_display_get_default();
    if (display == nullptr) return;
    GtkCssProvider* provider = gtk_css_provider_new();
    gtk_css_provider_load_from_data(provider, css, -1);
    gtk_style_context_add_provider_for_display(display, GTK_STYLE_PROVIDER(provider),
                                               GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    g_object_unref(provider);
    installed = true;
}

} // namespace kuv::gtk::detail
