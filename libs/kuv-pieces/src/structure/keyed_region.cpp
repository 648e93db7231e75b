/*
 * Keeps one node whose content can be swapped: the old content's owner is disposed and its nodes
 * detached before the new piece is mounted under an owner of its own, remembered for the next
 * swap.
 */
#include <kuv/pieces/keyed_region.hpp>

#include <kuv/core/node_creation.hpp>
#include <kuv/core/tree_ops.hpp>
#include <kuv/layout/layout.hpp>

namespace kuv::detail {

KeyedContent::KeyedContent(NodeId parent)
    : m_node(create_layout_child(parent, std::make_shared<PassThroughDelegate>())), m_mount_owner(current_owner()) {}

void KeyedContent::replace(const std::function<AnyPieceBox()>* build) {
    if (!tree::contains(m_node)) return;
    if (auto previous = std::exchange(m_content_owner, std::nullopt)) {
        dispose_owner(*previous);
        while (tree::child_count(m_node) > 0) {
            const auto child = tree::first_child(m_node);
            if (!child) break;
            tree::detach(*child);
        }
    }
    if (!build) return;
    // Created inside the mount owner, not whichever owner is current when replace is called.
    const Owner owner = with_owner(m_mount_owner, [] { return create_owner(); });
    with_owner(owner, [&] { std::move(*(*build)()).mount(m_node); });
    m_content_owner = owner;
}

} // namespace kuv::detail
