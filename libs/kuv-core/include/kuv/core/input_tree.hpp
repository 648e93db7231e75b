// The input-and-focus role of the installed UI tree: keyboard focus, the
// values users enter, the gestures a node takes and where they go, input
// areas, the enabled state of subtrees, and drag and drop. The rules of
// every tree role are in kuv/core/node_tree.hpp.
#pragma once

#include <kuv/base/any_value.hpp>
#include <kuv/core/event.hpp>
#include <kuv/core/gesture_kind.hpp>
#include <kuv/core/tree_types.hpp>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace kuv {

class InputTree {
public:
    virtual ~InputTree() = default;

    // Focus and entered values.
    virtual void set_focused(NodeId node, bool focused) = 0;
    virtual void set_focusable(NodeId node, bool focusable) = 0;
    // A focus change the toolkit reported, also for a node already gone: the
    // tree passes it to `note_focus_state`. The node, the wrappers around it
    // (`wrapper_chain`) and what it wraps down to the first native view
    // take the focused flag.
    virtual void set_focus_state(NodeId node, bool focused) = 0;
    // The node's focused flag; false for a stale key.
    virtual bool is_focused(NodeId node) = 0;
    virtual void set_selected_index(NodeId node, std::optional<std::uint64_t> index) = 0;
    virtual void set_input_value(NodeId node, std::string text, double value) = 0;

    // Gestures. The node option byte is the pan axis (kuv-gesture's `set_pan_axis`).
    virtual void enable_gesture(NodeId node, GestureKind gesture) = 0;
    virtual std::optional<NodeId> gesture_target(NodeId node, GestureKind gesture) = 0;
    // The nearest strict ancestor that enabled the gesture.
    virtual std::optional<NodeId> gesture_ancestor(NodeId node, GestureKind gesture) = 0;
    virtual void set_node_option(NodeId node, std::uint8_t option) = 0;

    // Input areas and enabled state.
    virtual void hit_slop(NodeId node, Insets insets) = 0;
    virtual Insets hit_slop_of(NodeId node) = 0;
    virtual void set_enabled(NodeId node, bool enabled) = 0;
    // Whether the node or an ancestor is disabled.
    virtual bool is_disabled(NodeId node) = 0;
    // The pointing device assumed before the first pointer event.
    virtual PointerDevice primary_input_kind() = 0;

    // Drag and drop.
    virtual void set_drag_source(NodeId node, std::shared_ptr<const PayloadProvider> provider) = 0;
    virtual void set_drop_target(NodeId node, AnyValue drop_target) = 0;
    virtual std::optional<AnyValue> drop_target_of(NodeId node) = 0;
};

} // namespace kuv
