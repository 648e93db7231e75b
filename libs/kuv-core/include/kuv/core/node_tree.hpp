// The nodes-and-structure role of the installed UI tree: creating nodes and
// arranging them, their event handlers, element identifiers and
// accessibility, the properties of a node, and the structural queries.
//
// Every role of the tree follows the same rules. Operations run on the
// installing thread only, one at a time: the framework holds the tree
// exclusively for each call (kuv/core/tree_access.hpp), so an implementation
// never calls back into the framework's tree accessors. Operations on a stale
// key do not fail: queries answer none, 0 or false and changes are ignored
// (except where a contract says it panics).
#pragma once

#include <kuv/base/any_value.hpp>
#include <kuv/core/tree_types.hpp>
#include <kuv/reactive/owner.hpp>
#include <kuv/spec/accessibility.hpp>
#include <kuv/spec/builtin_update.hpp>
#include <kuv/spec/scroll_target.hpp>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kuv {

class LayoutDelegate;

enum class LayoutDirection : std::uint8_t { LeftToRight = 0, RightToLeft = 1, Inherit = 2 };

// Whether a new node gets a native view of its own or is only laid out.
enum class NativeView : std::uint8_t { Without = 0, Own = 1 };
// Whether measuring stops at a node: one fixed in size, whose measures
// never reach its ancestors.
enum class MeasureBoundary : std::uint8_t { Passes = 0, Stops = 1 };
// Whether a node is laid out again after a change.
enum class Relayout : std::uint8_t { No = 0, Yes = 1 };

class NodeTree {
public:
    virtual ~NodeTree() = default;

    // Structure. A new node has no parent. A node whose owner is gone must not
    // leak: detaching removes a node from its parent only (it can be attached
    // again), but a detached node whose owner is disposed is released with
    // its subtree and handlers, at once when the owner is already gone. The
    // release waits for the tree's next operation: an owner's clean-up only
    // notes the node, never touching the tree from inside the clean-up.
    virtual NodeId create_node(std::string_view kind, const AnyValue& props, std::shared_ptr<LayoutDelegate> delegate,
                               const LayoutTraits& traits, NativeView native, MeasureBoundary boundary,
                               Owner owner) = 0;
    virtual void append_child(NodeId parent, NodeId child) = 0;
    // False when a key is stale, the child is a window root or the move would form a cycle.
    virtual bool move_child(NodeId child, NodeId new_parent) = 0;
    virtual void insert_child(NodeId parent, NodeId child, std::size_t index) = 0;
    virtual void set_children(NodeId node, std::vector<NodeId> children) = 0;
    virtual void detach(NodeId node) = 0;
    virtual bool contains(NodeId node) = 0;

    // Handlers and the native hosts they are reached through.
    virtual void set_event_handler(NodeId node, SharedEventHandler handler) = 0;  // appends
    virtual std::vector<SharedEventHandler> event_handlers(NodeId node) = 0;     // registration order
    virtual std::optional<NodeId> native_host(NodeId node) = 0;
    virtual std::vector<NodeId> wrapper_chain(NodeId node) = 0;  // nearest first, at most 16

    // Element identifiers and accessibility.
    virtual void link_id_host(NodeId node, NodeId other) = 0;
    virtual void set_id_host(NodeId node, NodeId host) = 0;
    virtual NodeId id_host(NodeId node) = 0;
    virtual void set_element_id(NodeId node, std::string element_id) = 0;
    // The declared names (before the key) of every identifier the tree was
    // given, on a node, a menu item or a header item, in ascending byte
    // order; a name stays after what carried it is gone.
    virtual std::vector<std::string> element_ids() = 0;
    // The identifiers, keys included, of the nodes the windows show now, in
    // tree order (depth first, a list's cells in row order after its
    // children).
    virtual std::vector<std::string> mounted_element_ids() = 0;
    // Merged into the node's record (`Accessibility::merge`).
    virtual void set_accessibility(NodeId node, Accessibility update) = 0;

    // Properties of a node.
    // A built-in kind's update, shown on the node's widget as its kind
    // takes it; an update the widget's kind does not take changes nothing.
    virtual void apply_update(NodeId node, const BuiltinUpdate& update, Relayout relayout) = 0;
    // An update of a registered third-party kind, whose type only that
    // kind's renderer knows: handed to it as it is.
    virtual void apply_registered_update(NodeId node, AnyValue update, Relayout relayout) = 0;
    virtual void set_tooltip(NodeId node, std::string text) = 0;
    virtual void queue_redraw(NodeId node, AnyValue commands) = 0;
    virtual FrameCallbackHandle add_frame_callback(NodeId node, FrameCallback callback) = 0;
    virtual void set_animation(NodeId node, std::optional<AnyValue> animation) = 0;
    virtual void set_opacity(NodeId node, double opacity) = 0;
    virtual void set_transform(NodeId node, AnyValue transform) = 0;
    virtual void set_selectable(NodeId node, bool selectable) = 0;
    // The node's widget was changed directly, after its creation (an
    // identifier set on it by hand): a renderer that has to build the
    // widget anew for a later option says that the change was lost.
    virtual void mark_tweaked(NodeId node) = 0;
    // A wrapper takes over the flag of the node it wraps
    // (`LayoutTraits::wrapped_flag`); 0 when the source is stale.
    virtual void copy_flag_from(NodeId node, NodeId source) = 0;
    // Text style fields of the node's traits from one packed value: bits 0
    // to 15 the size (0 keeps it), 16 to 23 and 24 to 31 the two fields (255
    // keeps each), bit 32 sets the wrapped flag (never cleared here).
    virtual void set_text_style(NodeId node, std::uint64_t packed) = 0;
    virtual void set_layout_direction(NodeId node, LayoutDirection direction) = 0;
    virtual bool is_rtl_at(NodeId node) = 0;
    virtual void set_secure(NodeId node, AnyValue entry_options) = 0;
    virtual void set_cursor(NodeId node, std::uint8_t cursor) = 0;
    virtual void set_visible(NodeId node, bool visible) = 0;
    virtual bool toggle_visible(NodeId node) = 0;  // the new visibility
    // False when the node cannot go there: no scroll view, an unknown
    // element, a target its kind does not take. A list's top selects its
    // first entry, its bottom clears its selection.
    virtual bool scroll_to(NodeId node, const ScrollTarget& target, ScrollMotion motion) = 0;
    // Scrolls the nearest scroll view above the node, or the list whose
    // cell holds it, until the node is in view; that list selects the cell's
    // entry.
    virtual bool scroll_reveal(NodeId node, ScrollMotion motion) = 0;
    virtual void watch_edge_overshoot(NodeId node, NodeId notify) = 0;
    virtual bool toggle_sidebar(NodeId node) = 0;

    // Queries.
    virtual std::size_t child_count(NodeId node) = 0;
    virtual std::optional<NodeId> first_child(NodeId node) = 0;
    virtual std::optional<NodeId> parent(NodeId node) = 0;
    virtual std::optional<std::string> node_kind(NodeId node) = 0;
    virtual std::optional<std::string> node_text(NodeId node) = 0;
    virtual std::optional<std::string> element_id(NodeId node) = 0;
    virtual std::optional<NativeHandle> native_view(NodeId node) = 0;
    virtual std::optional<Accessibility> accessibility(NodeId node) = 0;
    virtual AnyValue read_native_value(NodeId node) = 0;
    // A node the main window shows before one elsewhere.
    virtual std::optional<NodeId> find_by_element_id(std::string_view element_id) = 0;

    // Native views lent for a moment: a toolkit whose views must stay alive
    // while they are looked at takes a reference to each and lets it go.
    // `touch_native` answers 0, `none_handle` none; `call_with_native`
    // calls back once, with no view where the toolkit lends none out, and
    // then drops the callback (its arguments are the toolkit's to read).
    virtual void release_natives(std::vector<NodeId> nodes) = 0;
    virtual std::uint32_t touch_native(NodeId node) = 0;
    virtual std::optional<AnyValue> none_handle() = 0;
    virtual void call_with_native(AnyValue arguments, NativeViewCallback callback) = 0;

    // Node state some toolkits keep: one that keeps none answers 0 to both
    // queries, true to the feature, an empty list and 2 for the byte, and
    // does nothing for the last two.
    virtual std::uint32_t unsupported_query() = 0;
    virtual bool supports_feature() = 0;
    virtual std::vector<AnyValue> empty_list() = 0;
    virtual std::uint32_t unsupported_query_2() = 0;
    virtual std::uint8_t constant_128() = 0;
    virtual void noop_132() = 0;
    virtual void noop_133() = 0;
};

} // namespace kuv
