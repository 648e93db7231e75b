#include <kuv/pieces/either_shown.hpp>

#include <kuv/core/node_creation.hpp>
#include <kuv/core/tree_access.hpp>
#include <kuv/core/tree_ops.hpp>
#include <kuv/layout/layout.hpp>
#include <kuv/layout/wrapper_layouts.hpp>
#include <kuv/pieces/modifiers.hpp>
#include <kuv/reactive/effect.hpp>
#include <kuv/reactive/tracking.hpp>

#include <memory>
#include <optional>
#include <utility>

namespace kuv {

NodeId EitherShownProps::mount(NodeId parent) && {
    // Over one another: the one shown has the whole node, the hidden one takes no room.
    const NodeId node = create_layout_child(
        parent, std::make_shared<OverlayLayout>(false, static_cast<std::uint8_t>(Alignment::TopLeading)), LayoutTraits{});
    const NodeId first_node = std::move(*first).mount(node);
    const std::optional<NodeId> second_node =
        second ? std::optional<NodeId>(std::move(**second).mount(node)) : std::nullopt;
    // Alone, the piece is shown and hidden with the node around it, so a
    // stack leaves no gap for it while it is hidden.
    const NodeId first_switched = second_node ? first_node : node;
    create_effect([node, first_switched, second_node, shown = first_shown, last = std::optional<bool>()]() mutable {
        const bool first_now = shown();
        if (std::exchange(last, first_now) == first_now) return;
        untracked([&] {
            if (!tree::contains(node)) return;
            with_tree([&](NodeTree& tree) {
                tree.set_visible(first_switched, first_now);
                if (second_node) tree.set_visible(*second_node, !first_now);
            });
        });
    });
    return node;
}

} // namespace kuv
