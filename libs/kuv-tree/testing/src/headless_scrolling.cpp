// Scrolling as the native tree scrolls: a scroll view's origin worked out
// from its frame and the content size its layout reported, a list's
// revealed entries and edges recorded with the selection they make.
#include <kuv/tree/scroll_geometry.hpp>
#include <kuv/tree/testing/headless_tree.hpp>

#include <algorithm>

namespace kuv::testing {
namespace {

// Only a view with a widget of its own scrolls.
bool move_view(HeadlessTree::Node& view, const std::function<ev::Point(const ScrollExtent&)>& origin) {
    if (!view.native) return false;
    view.scroll_origin = origin(scroll_extent(view));
    return true;
}

} // namespace

bool HeadlessTree::scroll_to(NodeId node_id, const ScrollTarget& target, ScrollMotion motion) {
    note("scroll_to");
    if (const auto* reveal = std::get_if<RevealElement>(&target)) {
        const auto found = m_nodes.find_by_element_id(reveal->element_id, held_cells());
        return found && scroll_reveal(*found, motion);
    }
    Node* node = live(node_id);
    if (!node) return false;
    if (ListSim* sim = list_sim(node_id)) {
        const auto* edge = std::get_if<ScrollEdge>(&target);
        if (!edge || (*edge != ScrollEdge::Top && *edge != ScrollEdge::Bottom)) return false;
        if (sim->driver->row_count() == 0) return true;
        // As the native list: its top selects the first entry, its bottom
        // clears the selection.
        sim->selected.clear();
        if (*edge == ScrollEdge::Top) sim->selected.push_back(0);
        sim->edges.push_back(*edge);
        return true;
    }
    if (node->kind != "kuv.scroll") return false;
    return move_view(*node,
                     [&](const ScrollExtent& extent) { return target_origin(target, extent, node->scroll_origin, false); });
}

bool HeadlessTree::scroll_reveal(NodeId node_id, ScrollMotion) {
    note("scroll_reveal");
    const Node* node = live(node_id);
    if (!node || !node->frame) return false;
    NodeId top = node_id;
    for (std::optional<NodeId> at = node->parent; at; at = live(*at)->parent) {
        Node* view = live(*at);
        if (!view) break;
        top = *at;
        if (view->kind != "kuv.scroll") continue;
        const auto offset = offset_to_ancestor(node_id, *at);
        if (!offset) return false;
        const Rect shown{offset->x, offset->y, node->frame->width, node->frame->height};
        return move_view(*view, [&](const ScrollExtent& extent) {
            return revealing_origin(shown, extent, view->scroll_origin);
        });
    }
    for (auto& [list, sim] : m_lists) {
        const auto cell = std::ranges::find_if(sim.cells, [&](const auto& held) { return held.second.node == top; });
        if (cell == sim.cells.end()) continue;
        const auto position = entry_position(*sim.driver, sim.rows.get(), cell->first);
        if (!position) return false;
        // As the native list: the entry is selected as it is shown.
        sim.selected = {*position};
        sim.revealed.push_back(*position);
        return true;
    }
    return false;
}

} // namespace kuv::testing
