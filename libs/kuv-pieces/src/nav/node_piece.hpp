// A node made by a function, as a piece among others: the navigation pieces'
// row lists set up their node as they mount it.
#pragma once

#include <kuv/core/piece.hpp>
#include <kuv/core/tree_ops.hpp>
#include <kuv/pieces/modifiers.hpp>
#include <kuv/pieces/nav_selection.hpp>

#include <functional>
#include <memory>
#include <string>
#include <utility>

namespace kuv::nav_sidebar {

class NodePiece final : public AnyPiece {
public:
    explicit NodePiece(std::function<NodeId(NodeId)> make) : m_make(std::move(make)) {}
    NodeId mount(NodeId parent) && override { return m_make(parent); }

private:
    std::function<NodeId(NodeId)> m_make;
};

// A List as the sidebar's row list: named by its element id, filling its
// room, and following the selection itself.
template <NavKey K, class ListPiece>
AnyPieceBox row_list_piece(const std::shared_ptr<SidebarState<K>>& state, ListPiece list, std::string element_id) {
    state->select_menu_row = [](std::optional<std::uint64_t>) {};
    auto make = [state, element_id = std::move(element_id),
                 list = std::make_shared<ListPiece>(std::move(list))](NodeId parent) {
        const NodeId node = std::move(*list).mount(parent);
        tree::set_node_element_id(node, element_id);
        state->row_list_node = node;
        return node;
    };
    return erase(modifiable(std::make_unique<NodePiece>(std::move(make))) | fill(FillAxis::Both));
}

} // namespace kuv::nav_sidebar
