/*
 * Passes a GTK window's visibility to the registry of shown windows under its root's node id,
 * using one helper for the first report and for later changes.
 */
#include "shown_watch.hpp"

#include <kuv/core/shown_windows.hpp>
#include <kuv/toolkit-gtk/signal.hpp>

namespace kuv::gtk::detail {
namespace {

void report_visibility(GtkWindow* window, NodeId root) {
    shown_windows::report(root, gtk_widget_get_visible(GTK_WIDGET(window)) ? shown_windows::Shown::Shown
                                                                           : shown_windows::Shown::Hidden);
}

} // namespace

void watch_shown(GtkWindow* window, NodeId root) {
    // The first report is made by hand, because notify::visible tells of changes and not of the
    // value already set.
    report_visibility(window, root);
    connect<void(GtkWindow*, GParamSpec*)>(window, "notify::visible",
                                           [root](GtkWindow* window, GParamSpec*) { report_visibility(window, root); });
}

} // namespace kuv::gtk::detail
