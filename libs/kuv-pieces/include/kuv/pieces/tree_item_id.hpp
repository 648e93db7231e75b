// The identity of an outline row's cell. A cell reused for another row is
// pointed at it by writing the row binding: the row's signals are rewritten
// from the item with the new id, the binding's level is copied into the
// cell's level, and the cell's node takes the identifier of the new item.
// The node's identifier goes on the node itself, not on an identifier host.
//
//   auto binding = create_signal(current_owner(), TreeRowBinding{id, 0});
//   mount_piece(row_cell(row) | tree_item_id(TreeItemIdentity<Folder>{model, binding, row, level, element_id, id}), cell);
//   binding.set(TreeRowBinding{other_id, 1});  // the cell now shows `other_id`
#pragma once

#include <kuv/core/piece.hpp>
#include <kuv/core/tree_ops.hpp>
#include <kuv/pieces/row_source.hpp>
#include <kuv/pieces/tree_model.hpp>
#include <kuv/reactive/signal.hpp>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace kuv {

// Maps an item's key text to an element identifier.
using RowElementId = std::function<std::string(const std::string&)>;

// Which row a cell shows: the item's id and a level the cell keeps for its
// own content (the outline's depth, for instance).
struct TreeRowBinding {
    std::uint64_t id = 0;
    std::uint16_t level = 0;
    friend bool operator==(const TreeRowBinding&, const TreeRowBinding&) = default;
};

template <class T>
struct TreeItemIdentity {
    std::shared_ptr<TreeModel<T>> model;
    Signal<TreeRowBinding> binding;
    RowSignals<T, std::string> row;
    std::shared_ptr<double> level;
    std::shared_ptr<const RowElementId> element_id;  // none: the node gets no identifier
    std::uint64_t id = 0;
};

// Gives `node` the identifier of the item with `id`; nothing without an
// identifier callback or when no item has the id.
template <class T>
void identify_tree_item(TreeModel<T>& model, const std::shared_ptr<const RowElementId>& element_id, NodeId node,
                        std::uint64_t id) {
    if (!element_id) return;
    if (const auto key = model.map_item(id)) tree::set_node_element_id(node, (*element_id)(*key));
}

// Points the row's signals and the node's identifier at the item with `id`.
template <class T>
void show_tree_item(TreeModel<T>& model, const RowSignals<T, std::string>& row,
                    const std::shared_ptr<const RowElementId>& element_id, NodeId node, std::uint64_t id) {
    model.write_row(id, row);
    identify_tree_item(model, element_id, node, id);
}

namespace detail {

// What the wrapper does to its node, below the item type.
struct TreeItemHooks {
    std::function<void(NodeId node, std::uint64_t id)> identify;
    std::function<void(NodeId node, std::uint64_t id)> show;
};

std::unique_ptr<Wrapper> tree_item_id(TreeItemHooks hooks, Signal<TreeRowBinding> binding,
                                      std::shared_ptr<double> level, std::uint64_t id);

} // namespace detail

// The node is identified at mount; later writes of the binding point the
// row at another item (the first value is the mounted row and does nothing).
template <class T>
std::unique_ptr<Wrapper> tree_item_id(TreeItemIdentity<T> identity) {
    detail::TreeItemHooks hooks{
        [model = identity.model, element_id = identity.element_id](NodeId node, std::uint64_t id) {
            identify_tree_item(*model, element_id, node, id);
        },
        [model = identity.model, row = identity.row, element_id = identity.element_id](NodeId node, std::uint64_t id) {
            show_tree_item(*model, row, element_id, node, id);
        },
    };
    return detail::tree_item_id(std::move(hooks), identity.binding, std::move(identity.level), identity.id);
}

} // namespace kuv
