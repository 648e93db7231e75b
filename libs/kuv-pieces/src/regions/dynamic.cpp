/*
 * Shows one of two pieces depending on a condition and swaps them when it changes. Mounting builds
 * the first content directly, then an effect watches the condition and rebuilds only when its
 * value flips. Each content gets an owner of its own, so a swap can dispose its reactive state
 * without touching the region.
 */
#include <kuv/pieces/dynamic.hpp>

#include <kuv/core/node_creation.hpp>
#include <kuv/core/tree_ops.hpp>
#include <kuv/layout/layout.hpp>
#include <kuv/reactive/effect.hpp>
#include <kuv/reactive/owner.hpp>
#include <kuv/reactive/tracking.hpp>

#include <memory>

#include "region_node.hpp"

namespace kuv {

namespace {

struct ConditionalRegion {
    DynamicProps props;
    NodeId node;
    Owner parent_owner;
    std::optional<Owner> content_owner;

    // Disposes the old content before the new one is built.
    void show(bool flag) {
        if (auto previous = std::exchange(content_owner, std::nullopt)) {
            dispose_owner(*previous);
            while (tree::child_count(node) > 0) {
                const auto child = tree::first_child(node);
                if (!child) break;
                tree::detach(*child);
            }
        }
        // Without an else piece a false condition leaves the region empty, with no content owner.
        const PieceBuilder* builder = flag ? &props.then_piece : (props.else_piece ? &*props.else_piece : nullptr);
        if (!builder) return;
        // Created under the owner that mounted the region, not whichever one is current when the
        // effect reruns.
        const Owner owner = with_owner(parent_owner, [] { return create_owner(); });
        content_owner = owner;
        with_owner(owner, [&] { std::move(*(*builder)()).mount(node); });
    }
};

} // namespace

NodeId DynamicProps::mount(NodeId parent) && {
    const NodeId node = create_region_node(parent);
    auto region = std::make_shared<ConditionalRegion>(ConditionalRegion{std::move(*this), node, current_owner(), std::nullopt});
    const bool flag = untracked([&] { return region->props.condition(); });
    region->show(flag);
    create_effect(
        [region, last = std::optional<bool>()]() mutable {
            const bool now = region->props.condition();
            const auto before = std::exchange(last, now);
            // The first run only records the value, as the content is already mounted; after that
            // true, true does nothing and true, false rebuilds.
            if (!before || *before == now) return;
            // Reading the condition is the effect's only tracked step; signals read while building
            // content must not rerun it.
            untracked([&] {
                if (tree::contains(region->node)) region->show(now);
            });
        },
        1);
    return node;
}

} // namespace kuv
