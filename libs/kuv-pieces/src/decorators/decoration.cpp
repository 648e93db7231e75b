/*
 * Wraps a piece in a container that carries fill, border, shadow and rounded corners. The
 * decoration is resolved into plain ContainerProps, the node is created from them, and the inner
 * piece is mounted inside. A DecorationState then joins two later sources of change, size
 * callbacks from layout and a reactive source, which resolve the props anew and send them to the
 * node. The plain background does without this state and sends only its fill.
 */
#include <kuv/pieces/decoration.hpp>

#include <kuv/core/core_state.hpp>
#include <kuv/core/node_creation.hpp>
#include <kuv/core/tree_ops.hpp>
#include <kuv/layout/layout.hpp>
#include <kuv/pieces/property_effect.hpp>
#include <kuv/reactive/owner.hpp>

#include <algorithm>
#include <cmath>

#include "inner_node.hpp"

namespace kuv {

namespace {

NodeId create_surface(NodeId parent, const ContainerProps& props) {
    return create_child_with_state(parent, "kuv.container", AnyValue::make<ContainerProps>(props),
                                   std::make_shared<DecorationDelegate>());
}

void apply_props(NodeId node, const ContainerProps& props) {
    tree::send(node, props);
}

// What a mounted decoration shares between its effect and the node's
// layout callback: the decoration in force and the node's last size.
struct DecorationState {
    Decoration current;
    Clip clip = Clip::Auto;
    bool replacing = false;
    double width = 0, height = 0;

    void replace(const Decoration& decoration) {
        replacing = true;
        current = decoration;
        replacing = false;
    }
    ContainerProps resolved() const { return resolve_decoration(current, clip, width, height); }
};

// Resolves a fractional radius again for a size changed by more than a
// quarter point (an absolute one does not depend on the size); the props go
// to the node once the layout pass let go of the tree.
void follow_size(NodeId node, const std::shared_ptr<DecorationState>& state) {
    layout::set_node_layout(node, std::make_shared<const layout::SizeCallback>([node, state](double width, double height) {
        // The comparison is with the last stored size, so small changes add up: from 100, a width
        // of 100.2 is ignored, and 100.4 is then taken.
        if (std::abs(width - state->width) <= 0.25 && std::abs(height - state->height) <= 0.25) return;
        // The size is kept even while the radius is absolute, because a reactive source may switch
        // to a fractional one, which is resolved against it.
        state->width = width;
        state->height = height;
        if (state->replacing || state->current.corner_radius.kind == CornerRadius::Kind::Absolute) return;
        run_or_defer([node, props = state->resolved()] { apply_props(node, props); });
    }));
    // Ties the size callback to the owner current at mount, so it is dropped when that owner is
    // cleaned up.
    on_cleanup(current_owner(), [node] { layout::forget_node(node); });
}

} // namespace

ContainerProps resolve_decoration(const Decoration& decoration, Clip clip, double width, double height) {
    const CornerRadius& radius = decoration.corner_radius;
    double pixels = 0;
    if (radius.kind == CornerRadius::Kind::Absolute) {
        pixels = radius.value > 0 ? radius.value : 0;  // NaN too
    } else {
        // A NaN height leaves the width alone to count, and a NaN width falls to 0 in the next
        // comparison. For 100 by 40 and a fraction of 0.5, half is 20 and the radius 10.
        const double smaller = std::isnan(height) ? width : std::min(width, height);
        const double half = smaller * 0.5 > 0 ? smaller * 0.5 : 0;
        const double part = std::isnan(radius.value) ? 0 : std::clamp(radius.value, 0.0, 1.0);
        pixels = half * part;
    }
    ContainerProps props;
    props.border = decoration.border;
    props.shadow = decoration.shadow;
    props.corner_radius = pixels;
    props.fill = decoration.fill;
    props.corners = decoration.corners;
    // Auto clips rounded shapes unless there is a shadow. A fractional radius counts as rounded
    // even at 0 pixels: at mount it is resolved for a size of 0 by 0, and clipping should not wait
    // for the first layout.
    props.clip = clip == Clip::Always ||
                 (!decoration.shadow && (pixels > 0 || radius.kind == CornerRadius::Kind::Fraction));
    return props;
}

std::unique_ptr<Wrapper> decoration(Reactive<Decoration> source, Clip clip) {
    return work_wrapper([source = std::move(source), clip](NodeId parent, AnyPieceBox inner) {
        auto state = std::make_shared<DecorationState>(DecorationState{source.get_untracked(), clip});
        const NodeId node = create_surface(parent, state->resolved());
        std::move(*inner).mount(node);
        // A constant absolute radius does not need the size; a reactive source may turn fractional
        // later.
        if (state->current.corner_radius.kind == CornerRadius::Kind::Fraction || source.is_reactive()) {
            follow_size(node, state);
        }
        if (source.is_reactive()) {
            property_effect<Decoration>([source] { return source.get(); }, state->current,
                                        [node, state](const Decoration& decoration) {
                                            state->replace(decoration);
                                            apply_props(node, state->resolved());
                                        });
        }
        return node;
    });
}

std::unique_ptr<Wrapper> corner_radius(double pixels) {
    // Clip::Always clips the content even at a radius of 0, where Auto would not.
    return decoration(Decoration::rounded(CornerRadius::absolute(pixels)), Clip::Always);
}

std::unique_ptr<Wrapper> background(Reactive<Fill> source) {
    return work_wrapper([source = std::move(source)](NodeId parent, AnyPieceBox inner) {
        ContainerProps props;
        props.fill = source.get_untracked();
        const NodeId node = create_surface(parent, props);
        std::move(*inner).mount(node);
        if (source.is_reactive()) {
            property_effect<Fill>([source] { return source.get(); }, props.fill, [node](const Fill& fill) {
                tree::send(node, fill);
            });
        }
        return node;
    });
}

} // namespace kuv
