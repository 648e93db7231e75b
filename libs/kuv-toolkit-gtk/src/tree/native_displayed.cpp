// What the widgets report about how a node is drawn: the opacity GTK
// composes along the widget chain, the node's frame and the solid fill of
// the nearest decorated widget. Translations are not read back.
#include "../theme/surface_css.hpp"

#include <kuv/toolkit-gtk/native_tree.hpp>

namespace kuv::gtk {

std::optional<DisplayedState> NativeTree::displayed_state(NodeId node_id) {
    const Node* node = live(node_id);
    if (!node) return std::nullopt;
    DisplayedState state;
    state.frame = node->frame;
    const auto host = native_host(node_id);
    if (!host) return state;
    double opacity = 1.0;
    for (GtkWidget* widget = live(*host)->widget.get(); widget; widget = gtk_widget_get_parent(widget)) {
        opacity *= gtk_widget_get_opacity(widget);
        if (!state.background) {
            if (const auto fill = theme::surface_fill_colour(widget))
                state.background = DisplayedColor{fill->red, fill->green, fill->blue, fill->alpha};
        }
    }
    state.opacity = opacity;
    return state;
}

} // namespace kuv::gtk
