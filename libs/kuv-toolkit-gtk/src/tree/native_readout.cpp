// What the widgets report back: the opacity, bounds, translation and solid
// fill of each widget that shows a node, composed up the node's ancestors,
// and what a control shows (a picker's options, choice and chosen label, a
// navigation menu's rows and selected row, a list row's texts and check
// mark, a list's or outline's rows, a split's share, a navigation stack's
// pages and the one on top). GTK 4 offers no way to read a widget's
// accessible label or value, so the accessibility view is never reported.
#include "../controls/controls.hpp"
#include "../controls/masked_text.hpp"
#include "../lists/list_item_row.hpp"
#include "../lists/shown_rows.hpp"
#include "../nav/nav_hosts.hpp"
#include "../nav/nav_menu.hpp"
#include "../nav/splits.hpp"
#include "../lib/fixed_container.hpp"
#include "../theme/surface_css.hpp"

#include <kuv/toolkit-gtk/native_tree.hpp>

namespace kuv::gtk {
namespace {

// The widget itself when it is of the type, else its first descendant
// that is, depth first: controls often wrap the widget that holds the value.
GtkWidget* widget_of_type(GtkWidget* widget, GType type) {
    if (G_TYPE_CHECK_INSTANCE_TYPE(widget, type)) return widget;
    for (GtkWidget* child = gtk_widget_get_first_child(widget); child; child = gtk_widget_get_next_sibling(child))
        if (GtkWidget* found = widget_of_type(child, type)) return found;
    return nullptr;
}

std::optional<std::string> shown_text(GtkWidget* widget) {
    if (GTK_IS_LABEL(widget)) return gtk_label_get_text(GTK_LABEL(widget));
    // A secure entry shows dots, not its text.
    if (hides_characters(widget)) return std::nullopt;
    if (GTK_IS_EDITABLE(widget)) return gtk_editable_get_text(GTK_EDITABLE(widget));
    if (GtkWidget* view = widget_of_type(widget, GTK_TYPE_TEXT_VIEW)) {
        GtkTextBuffer* buffer = gtk_text_view_get_buffer(GTK_TEXT_VIEW(view));
        GtkTextIter start, end;
        gtk_text_buffer_get_bounds(buffer, &start, &end);
        char* text = gtk_text_buffer_get_text(buffer, &start, &end, FALSE);
        std::string copied = text;
        g_free(text);
        return copied;
    }
    if (GTK_IS_BUTTON(widget) || GTK_IS_MENU_BUTTON(widget)) {
        if (GtkWidget* label = widget_of_type(widget, GTK_TYPE_LABEL)) return gtk_label_get_text(GTK_LABEL(label));
    }
    return std::nullopt;
}

// The widget's own value: a text area's or a drop-down's scrollbars hold
// no value of the node's.
std::optional<double> shown_number(GtkWidget* widget) {
    if (GTK_IS_RANGE(widget)) return gtk_range_get_value(GTK_RANGE(widget));
    if (GTK_IS_PROGRESS_BAR(widget)) return gtk_progress_bar_get_fraction(GTK_PROGRESS_BAR(widget));
    return std::nullopt;
}

std::optional<bool> shown_checked(GtkWidget* widget) {
    if (GTK_IS_SWITCH(widget)) return gtk_switch_get_active(GTK_SWITCH(widget));
    if (GTK_IS_CHECK_BUTTON(widget)) return gtk_check_button_get_active(GTK_CHECK_BUTTON(widget));
    if (GTK_IS_TOGGLE_BUTTON(widget)) return gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(widget));
    return std::nullopt;
}

// A widget's bounds are those in its parent widget while it is mapped.
WidgetPresentation drawn_widget(GtkWidget* widget) {
    WidgetPresentation drawn;
    drawn.opacity = gtk_widget_get_opacity(widget);
    graphene_rect_t bounds;
    if (GtkWidget* parent = gtk_widget_get_parent(widget);
        parent && gtk_widget_get_mapped(widget) && gtk_widget_compute_bounds(widget, parent, &bounds))
        drawn.bounds = Rect{bounds.origin.x, bounds.origin.y, bounds.size.width, bounds.size.height};
    const NodeTransform transform = fixed::child_transform(widget);
    drawn.translation = {transform.translation_x, transform.translation_y};
    if (const auto fill = theme::surface_fill_colour(widget))
        drawn.background = DisplayedColor{fill->red, fill->green, fill->blue, fill->alpha};
    return drawn;
}

} // namespace

std::optional<DisplayedState> NativeTree::presentation_state(NodeId node_id) {
    return m_nodes.presentation_state(node_id, [&](NodeId drawn) { return drawn_widget(live(drawn)->widget.get()); });
}

AnyValue NativeTree::read_native_value(NodeId node_id) {
    const Node* node = live(node_id);
    if (!node || !node->widget) return {};
    GtkWidget* widget = node->widget.get();
    NativeReadout readout;
    readout.text = shown_text(widget);
    readout.number = shown_number(widget);
    if (!readout.number) readout.number = nav::shown_split_fraction(widget);
    readout.checked = shown_checked(widget);
    readout.choice = shown_choice(widget);
    if (readout.choice) readout.text = selected_label(widget);
    if (!readout.choice) readout.choice = nav::shown_menu_rows(widget);
    if (!readout.checked) readout.checked = nav::shown_menu_open(widget);
    if (!readout.checked) readout.checked = nav::shown_inspector_open(widget);
    if (auto stack = readout.choice ? std::nullopt : nav::shown_stack(widget)) {
        readout.choice = stack->pages;
        readout.text = std::move(stack->title);
    }
    if (auto rows = lists::shown_rows(widget)) {
        readout.choice = rows->choice;
        readout.rows = std::move(rows->rows);
    }
    if (const auto item = lists::shown_list_item(widget)) {
        readout.text = item->text;
        readout.checked = item->checked;
    }
    // What the user can reach: a control in a disabled container is disabled too.
    readout.enabled = gtk_widget_is_sensitive(widget);
    readout.secure = hides_characters(widget);
    const bool mapped = gtk_widget_get_mapped(widget);
    readout.visible = mapped && gtk_widget_is_drawable(widget);
    readout.surface = theme::shown_surface(widget);
    // Frames are compared with the tree's, which start at the window's content.
    const Node* top = node;
    while (top->parent && live(*top->parent)) top = live(*top->parent);
    graphene_rect_t bounds;
    if (mapped && top->widget && gtk_widget_compute_bounds(widget, top->widget.get(), &bounds))
        readout.frame = Rect{bounds.origin.x, bounds.origin.y, bounds.size.width, bounds.size.height};
    return AnyValue::make<NativeReadout>(std::move(readout));
}

std::vector<AuditRecord> NativeTree::snapshot_elements() {
    return m_nodes.snapshot_elements([&](NodeId node) { return read_native_value(node); });
}

std::optional<AuditState> NativeTree::accessibility_state(NodeId node_id) { return m_nodes.accessibility_state(node_id); }

} // namespace kuv::gtk
