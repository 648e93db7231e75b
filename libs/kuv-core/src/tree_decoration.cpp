/*
 * Forwards changes of single nodes to the installed tree: property updates, text, ids, handlers
 * and input state. The tree is held while a callback runs, so steps that may need it again, such
 * as the pump epilogue or cancelling gestures, come after the callback has returned.
 */
#include <kuv/core/pump.hpp>
#include <kuv/core/pump_hooks.hpp>
#include <kuv/core/tree_access.hpp>
#include <kuv/core/tree_ops.hpp>
#include <kuv/spec/typed_text.hpp>

namespace kuv::tree {

namespace detail {

void send_update(NodeId node, BuiltinUpdate update, Relayout relayout) {
    with_tree([&](NodeTree& tree) { tree.apply_update(node, update, relayout); });
}

void send_update_and_relayout(NodeId node, BuiltinUpdate update, LayoutReach reach) {
    with_tree([&](NodeTree& nodes, LayoutTree& layout) {
        // Sent with no relayout of its own, because the steps below lay out once for the whole
        // change. The node itself is marked only when the reach is `Node`; for another reach
        // layout is still requested and run.
        nodes.apply_update(node, update, kuv::Relayout::No);
        if (reach == LayoutReach::Node) layout.mark_needs_layout(node);
        layout.request_layout();
        layout.layout_if_needed();
    });
}

void send_registered_update(NodeId node, AnyValue update, Relayout relayout) {
    with_tree([&](NodeTree& tree) { tree.apply_registered_update(node, std::move(update), relayout); });
}

} // namespace detail

void set_input_text(NodeId node, std::string text) {
    // The node's kind picks the update type, since the two text inputs take different ones. A node
    // of another kind gets no update, only an event carrying the text.
    with_tree([&](NodeTree& tree) {
        const auto kind = tree.node_kind(node);
        if (kind == "kuv.text_area") {
            tree.apply_update(node, TextAreaText{std::move(text)}, kuv::Relayout::No);
        } else if (kind == "kuv.text_field") {
            tree.apply_update(node, TextFieldText{std::move(text)}, kuv::Relayout::No);
        } else {
            // The tree is held: this only queues; the epilogue delivers it.
            post_event(node, Event::custom("kuv:synthesized-text", std::move(text)));
        }
    });
}

void set_text_and_notify(NodeId node, std::string text) {
    // Passes a copy, because the event below still needs the text.
    tree::set_input_text(node, text);
    // Pumped before `TextChanged` is posted, so an event that `set_input_text` queued for another
    // kind of node goes out ahead of it.
    pump_epilogue();
    post_event(node, ev::TextChanged{std::move(text)});
}

void queue_redraw(NodeId node, AnyValue commands) {
    with_tree([&](NodeTree& tree) { tree.queue_redraw(node, std::move(commands)); });
}

void set_accessibility(NodeId node, Accessibility record) {
    with_tree([&](NodeTree& tree) { tree.set_accessibility(node, std::move(record)); });
}

void set_layout_direction(NodeId node, LayoutDirection direction) {
    with_tree([&](NodeTree& tree) { tree.set_layout_direction(node, direction); });
}

bool is_rtl_at(NodeId node) {
    return with_tree([&](NodeTree& tree) { return tree.is_rtl_at(node); });
}

void set_element_id(NodeId node, std::string element_id) {
    // The id goes to the node's id host, which may be another node; `set_node_element_id` writes
    // to the given node itself.
    with_tree([&](NodeTree& tree) { tree.set_element_id(tree.id_host(node), std::move(element_id)); });
}

void set_node_element_id(NodeId node, std::string element_id) {
    with_tree([&](NodeTree& tree) { tree.set_element_id(node, std::move(element_id)); });
}

void mark_tweaked(NodeId node) {
    with_tree([&](NodeTree& tree) { tree.mark_tweaked(node); });
}

void copy_flag_from(NodeId node, NodeId source) {
    with_tree_unpumped([&](NodeTree& tree) { tree.copy_flag_from(node, source); });
}

void link_id_host(NodeId node, NodeId host) {
    with_tree([&](NodeTree& tree) { tree.link_id_host(node, host); });
}

void set_event_handler(NodeId node, SharedEventHandler handler) {
    with_tree_unpumped([&](NodeTree& tree) { tree.set_event_handler(node, std::move(handler)); });
}

std::vector<std::pair<NodeId, SharedEventHandler>> handler_chain(NodeId node) {
    return with_tree([&](NodeTree& tree) {
        // One pair per handler, in the order of the wrapper chain: a wrapper A with two handlers
        // followed by B with one gives A, A, B. Wrappers without handlers leave no trace. The list
        // is collected and returned, so a caller can run the handlers once the tree is no longer
        // held.
        std::vector<std::pair<NodeId, SharedEventHandler>> chain;
        for (NodeId wrapper : tree.wrapper_chain(node)) {
            for (auto& handler : tree.event_handlers(wrapper)) chain.emplace_back(wrapper, std::move(handler));
        }
        return chain;
    });
}

void set_input_value(NodeId node, std::string text) {
    with_tree([&](InputTree& tree) { tree.set_input_value(node, std::move(text), 0.0); });
}

void set_selected_index(NodeId node, std::optional<std::uint64_t> index) {
    with_tree([&](InputTree& tree) { tree.set_selected_index(node, index); });
}

void enable_gesture(NodeId node) {
    with_tree([&](InputTree& tree) { tree.enable_gesture(node, GestureKind::Tap); });
}

bool scroll_to(NodeId node, const ScrollTarget& target, ScrollMotion motion) {
    return with_tree([&](NodeTree& tree) { return tree.scroll_to(node, target, motion); });
}

void set_focused(NodeId node) {
    // Passes true in every case: this call can give focus but not take it away.
    with_tree([&](InputTree& tree) { tree.set_focused(node, true); });
}

void set_secure(NodeId node, AnyValue entry_options) {
    with_tree([&](NodeTree& tree) { tree.set_secure(node, std::move(entry_options)); });
}

void set_enabled(NodeId node, bool enabled) {
    with_tree([&](InputTree& tree) { tree.set_enabled(node, enabled); });
    // Only disabling goes on to the recogniser. It is asked after the tree has been let go and
    // after the node's new state is set, and there may be none.
    if (enabled) return;
    if (const auto* recogniser = pump::detail::recogniser()) recogniser->cancel_disabled();
}

} // namespace kuv::tree
