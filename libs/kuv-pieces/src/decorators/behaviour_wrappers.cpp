/*
 * Builds wrappers that give an inner piece tap behaviour, an enabled state, a destructive style or
 * an opacity. Except for opacity, which adds a container, they act on the inner piece's own node
 * after it is mounted. The tap wrappers for popups, menu actions and links go through tap_handler,
 * which gives the event-taking on_tap a filter that reacts to ev::Tap alone.
 */
#include <kuv/pieces/behaviours.hpp>

#include <kuv/core/node_creation.hpp>
#include <kuv/core/node_handler.hpp>
#include <kuv/core/pump.hpp>
#include <kuv/core/tree_access.hpp>
#include <kuv/core/tree_ops.hpp>
#include <kuv/menu/menu_actions.hpp>
#include <kuv/pieces/property_effect.hpp>
#include <kuv/pieces/updates.hpp>
#include <kuv/spec/container_props.hpp>

#include <utility>

#include "inner_node.hpp"

namespace kuv {

namespace {

std::unique_ptr<Wrapper> tap_handler(std::function<void()> handler) {
    return on_tap([handler = std::move(handler)](const Value& event) {
        if (event.get<ev::Tap>()) handler();
    });
}

void set_enabled_and_leave(NodeId node, bool on) {
    tree::set_enabled(node, on);
    // A disabled node gets no "left" from the pointer any more: hover state
    // must not stick.
    if (!on) post_event(node, ev::Hover{{0, 0}, ev::HoverPhase::Left});
}

} // namespace

std::unique_ptr<Wrapper> on_tap(std::function<void()> handler) { return tap_handler(std::move(handler)); }

std::unique_ptr<Wrapper> on_tap(std::function<void(const Value&)> callback) {
    return on_inner_node([callback = std::move(callback)](NodeId node) {
        tree::enable_gesture(node);
        // The callback is attached unfiltered, so it has to check the event type itself, as the
        // one from tap_handler does.
        attach_node_handler(node, callback);
    });
}

std::unique_ptr<Wrapper> destructive(bool on) {
    return on_inner_node([on](NodeId node) {
        if (on) tree::send(node, DestructiveStyle{});
    });
}

std::unique_ptr<Wrapper> enabled(Flag flag) {
    return on_inner_node([flag = std::move(flag)](NodeId node) {
        // Only an initial false touches the node here; a constant true leaves it as mounted. A
        // reactive flag is then followed in both directions.
        if (!flag.get_untracked()) set_enabled_and_leave(node, false);
        if (!flag.is_reactive()) return;
        property_effect<bool>([flag] { return flag.get(); }, std::nullopt,
                              [node](const bool& on) { set_enabled_and_leave(node, on); });
    });
}

std::unique_ptr<Wrapper> opacity(Reactive<double> value) {
    return work_wrapper([value = std::move(value)](NodeId parent, AnyPieceBox inner) {
        const NodeId node = create_child(parent, "kuv.container", AnyValue::make<ContainerProps>());
        std::move(*inner).mount(node);
        property_effect<double>([value] { return value.get(); }, std::nullopt, [node](const double& alpha) {
            // The alpha goes to the added container, so an opacity set on the inner node stays
            // separate.
            with_tree([&](NodeTree& tree) { tree.set_opacity(node, alpha); });
        });
        return node;
    });
}

std::unique_ptr<Wrapper> dismiss_on_tap(PopupSignal popup) {
    return tap_handler([popup] { popup.set(std::nullopt); });
}

std::unique_ptr<Wrapper> menu_action_on_tap(PopupSignal popup, std::uint64_t action) {
    return tap_handler([popup, action] {
        // The popup is closed before the action is dispatched, so an action that sets the same
        // popup signal has the last word.
        popup.set(std::nullopt);
        menu::dispatch_action(action);
    });
}

std::unique_ptr<Wrapper> link(std::string target, std::optional<OpenLink> custom_open) {
    return tap_handler([target = std::move(target), custom_open = std::move(custom_open)] {
        open_link(target, LinkOrigin::Program, custom_open);
    });
}

} // namespace kuv
