// Layout directions set on single nodes reach the widgets of their
// subtrees. GTK does not pass a widget's direction on to the widgets inside
// it, so a control's inner widgets (a button's label, an entry's text) are
// given it too. The arranging kinds place their framework children
// themselves: only their own widget is given it, and each child node gets
// its own as a node.
#include <kuv/spec/piece_kind.hpp>
#include <kuv/toolkit-gtk/native_tree.hpp>
#include <kuv/tree/node_directions.hpp>

namespace kuv::gtk {
namespace {

bool arranges_children(std::string_view kind) {
    switch (piece_kind_of(kind)) {
    case PieceKind::Nav:
    case PieceKind::NavPage:
    case PieceKind::List:
    case PieceKind::ListCell:
    case PieceKind::Tree:
    case PieceKind::Cover:
    case PieceKind::Split:
    case PieceKind::SplitPane:
    case PieceKind::Scroll:
    case PieceKind::Inspector:
    case PieceKind::InspectorPane: return true;
    default: return false;
    }
}

void set_direction_within(GtkWidget* widget, GtkTextDirection direction) {
    gtk_widget_set_direction(widget, direction);
    for (GtkWidget* child = gtk_widget_get_first_child(widget); child; child = gtk_widget_get_next_sibling(child))
        set_direction_within(child, direction);
}

GtkTextDirection native_direction(std::optional<LayoutDirection> direction) {
    if (!direction) return GTK_TEXT_DIR_NONE;
    return *direction == LayoutDirection::RightToLeft ? GTK_TEXT_DIR_RTL : GTK_TEXT_DIR_LTR;
}

} // namespace

void NativeTree::set_layout_direction(NodeId node_id, LayoutDirection direction) {
    if (!set_own_direction(m_nodes, node_id, direction)) return;
    m_directions_set = true;
    show_directions_below(node_id);
    mark_needs_layout(node_id);
}

void NativeTree::show_directions_below(NodeId id) {
    const std::vector<HeldCell> cells = held_cells();
    for (const NodeId below : subtree_of(m_nodes, id, cells)) show_direction(below, cells);
}

// Without a node's direction, as the nearest widget shows it: the default,
// or what the widget itself was given.
bool NativeTree::is_rtl_at(NodeId node_id) {
    if (m_directions_set) {
        if (const auto own = inherited_direction(m_nodes, node_id, held_cells()))
            return *own == LayoutDirection::RightToLeft;
    }
    for (std::optional<NodeId> at = node_id; at;) {
        const Node* found = live(*at);
        if (!found) break;
        if (found->widget) return gtk_widget_get_direction(found->widget.get()) == GTK_TEXT_DIR_RTL;
        at = found->parent;
    }
    return gtk_widget_get_default_direction() == GTK_TEXT_DIR_RTL;
}

void NativeTree::show_direction(NodeId id, std::span<const HeldCell> cells) {
    const Node* found = live(id);
    if (!found || !found->widget) return;
    GtkWidget* widget = found->widget.get();
    // Unset follows the default, as a widget no node set anything on.
    const GtkTextDirection direction = native_direction(inherited_direction(m_nodes, id, cells));
    if (gtk_widget_get_direction(widget) == (direction == GTK_TEXT_DIR_NONE ? gtk_widget_get_default_direction() : direction))
        return;
    if (arranges_children(found->kind)) gtk_widget_set_direction(widget, direction);
    else set_direction_within(widget, direction);
}

} // namespace kuv::gtk
