/*
 * Resolves a view to the widget that stands for it in a capture: the dialog around it when the
 * view is a dialog's content, else the view itself. Both functions begin with the same
 * presented-dialog lookup. paint_target applies the settle time, while capture_dialog renders at
 * once and only insists that the dialog was presented.
 */
#include "dialog_capture.hpp"

#include "../shell/presented_dialogs.hpp"
#include "widget_capture.hpp"

#include <cstring>

namespace kuv::gtk::draw {
namespace {

// Depth first, the widget itself first.
GtkWidget* find_sheet(GtkWidget* widget) {
    if (std::strcmp(gtk_widget_get_css_name(widget), "sheet") == 0) return widget;
    for (GtkWidget* child = gtk_widget_get_first_child(widget); child; child = gtk_widget_get_next_sibling(child))
        if (GtkWidget* found = find_sheet(child)) return found;
    return nullptr;
}

} // namespace

std::expected<std::vector<std::uint8_t>, std::string> capture_dialog(GtkWidget* view) {
    const auto dialog = detail::presented_dialog(view);
    if (!dialog) return capture_png(view);
    if (!dialog->dialog || !dialog->presented_at) return std::unexpected("dialog not presented");
    GtkWidget* sheet = find_sheet(dialog->dialog);
    return capture_png(sheet ? sheet : dialog->dialog);
}

std::optional<GtkWidget*> paint_target(GtkWidget* view) {
    const auto dialog = detail::presented_dialog(view);
    if (!dialog) return view;
    // A missing presentation time counts as still opening. At 399 ms the answer is none, at 400 ms
    // the dialog.
    if (!dialog->presented_at || std::chrono::steady_clock::now() - *dialog->presented_at < dialog_settle_time)
        return std::nullopt;
    return dialog->dialog ? dialog->dialog : view;
}

} // namespace kuv::gtk::draw
