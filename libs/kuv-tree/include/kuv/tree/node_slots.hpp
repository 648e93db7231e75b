// The nodes of a tree with the toolkit left out: a generational slot map of
// node records, their parent and child links, the window roots, the release
// of subtrees whose owners are gone, and the walks that input delivery
// takes. A tree derives its node from `NodeRecord`, adding what is its own
// (a widget, a test's records), and keeps one `NodeSlots`.
//
// Slot 0 is never handed out. A slot is occupied while its version is odd:
// taking a slot makes the version odd, freeing it makes it even, so a key
// to a freed slot never names the node that reuses the slot. Freed slots
// are reused last in, first out.
//
//   kuv::NodeSlots nodes([this](kuv::NodeId id, kuv::NodeRecord& node) { forget(id, node); });
//   const kuv::NodeId id = nodes.insert(std::make_unique<MyNode>(...));
//   nodes.attach(parent, id, ~std::size_t{0});
//   nodes.release(id);  // the subtree goes; `forget` runs for each node
#pragma once

#include <kuv/core/event.hpp>
#include <kuv/core/layout_delegate.hpp>
#include <kuv/core/node_id.hpp>
#include <kuv/core/node_tree.hpp>
#include <kuv/core/tree_types.hpp>
#include <kuv/image/readout.hpp>
#include <kuv/reactive/owner.hpp>
#include <kuv/spec/accessibility.hpp>
#include <kuv/spec/label_props.hpp>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace kuv {

// What every tree keeps for a node.
struct NodeRecord {
    NodeRecord() = default;
    NodeRecord(const NodeRecord&) = delete;
    NodeRecord& operator=(const NodeRecord&) = delete;
    virtual ~NodeRecord() = default;

    // Whether the node shows a native view of its own; a node without one
    // is a transparent wrapper around its children.
    virtual bool has_native_view() const = 0;

    std::string kind;
    std::shared_ptr<LayoutDelegate> delegate;
    LayoutTraits traits;
    Owner owner;
    std::optional<NodeId> parent;
    std::vector<NodeId> children;
    std::vector<SharedEventHandler> handlers;
    std::optional<std::string> element_id;
    Accessibility accessibility;
    std::optional<Rect> frame;
    // What its layout last reported its content needs (a scroll view's).
    std::optional<Size> content_size;
    std::vector<GestureKind> gestures;
    bool disabled = false;
    // Hidden with everything below it (`set_visible`): it takes no room in
    // its parent's layout, has no frame, and element look-ups pass over
    // what it holds, as they pass over a list's cells out of view.
    bool hidden = false;
    // What its piece and the user's reported input set (`record_props`,
    // `record_update`), read back by `accessibility_state`; `enabled` is the
    // piece's own wish, `disabled` the tree's switch over the subtree.
    std::string text;
    double value = 0;
    std::optional<LabelFont> font;
    std::vector<std::string> options;
    std::optional<std::string> tooltip;
    // A tooltip was given (`record_tooltip`), an empty one included: the
    // widget keeps showing it through the widget's own changes.
    bool tooltip_set = false;
    std::int64_t selected_index = 0;
    bool checked = false;
    bool enabled = true;
    // Its widget was changed directly after its creation; never cleared.
    bool tweaked = false;
    // The toolkit reported the keyboard focus on it, on a node it wraps
    // alone or on a node that wraps it (`NodeSlots::set_focus_flags`).
    bool focused = false;
    // The layout direction set on the node itself, for its subtree; none
    // inherits.
    std::optional<LayoutDirection> direction;
};

// A canvas draws whatever text it shows itself: after a change of its
// accessibility record its text, as scripts and assistive technology read
// it, is the record's value, else its label. Other kinds keep their text.
void adopt_canvas_text(NodeRecord& node);

// What a node records of its piece's props and of the updates its piece
// sends, each as the widget is to show it: texts, a label's font, a
// picker's options and choice, values, checked and enabled states. Props
// and updates of other types record nothing.
void record_props(NodeRecord& node, const AnyValue& props);
void record_update(NodeRecord& node, const BuiltinUpdate& update);
// A chosen position, -1 for none; the value mirrors it.
void record_selection(NodeRecord& node, std::int64_t index);

// A cell root that a list or outline (the holder) keeps beside the child
// links: it hangs under no parent.
struct HeldCell {
    NodeId holder;
    NodeId cell;
};

// A held cell with the row it shows.
struct RowHeldCell {
    std::uint64_t row = 0;
    HeldCell held;
};
// The cells sorted by their rows.
std::vector<HeldCell> in_row_order(std::vector<RowHeldCell> cells);

// Adds the live cells of a tree's lists or outlines (a map from holder to
// an entry with a `cells` map of cells that have `live`, `value` (the row)
// and the root node the member pointer names).
template <class Holders, class Cell>
void add_live_cells(const Holders& holders, NodeId Cell::*root, std::vector<RowHeldCell>& cells) {
    for (const auto& [holder, entry] : holders)
        for (const auto& [key, cell] : entry.cells)
            if (cell.live) cells.push_back({cell.value, {holder, cell.*root}});
}

class NodeSlots {
public:
    // Runs for each node of a released subtree, parents before children,
    // while the node is still live; its slot is freed right after.
    using ReleaseHook = std::function<void(NodeId, NodeRecord&)>;

    explicit NodeSlots(ReleaseHook on_release = {});
    NodeSlots(const NodeSlots&) = delete;
    NodeSlots& operator=(const NodeSlots&) = delete;
    ~NodeSlots();

    // Takes the node into a slot and names it. When the node's owner is
    // disposed, the node is released at the next `release_orphans` if it
    // hangs nowhere by then. Panics when every slot is taken.
    NodeId insert(std::unique_ptr<NodeRecord> node);
    NodeRecord* find(NodeId id);
    const NodeRecord* find(NodeId id) const;
    template <class Node>
    Node* find_as(NodeId id) {
        return static_cast<Node*>(find(id));
    }
    template <class Node>
    const Node* find_as(NodeId id) const {
        return static_cast<const Node*>(find(id));
    }
    bool contains(NodeId id) const { return find(id) != nullptr; }
    // How many nodes are live.
    std::size_t size() const { return m_live; }
    // Calls `visit(NodeId, NodeRecord&)` for every live node, in slot order.
    template <class Visit>
    void for_each(Visit&& visit) {
        for (std::uint32_t index = 1; index < m_slots.size(); ++index) {
            if (NodeRecord* node = m_slots[index].node.get()) visit(NodeId{index, m_slots[index].version}, *node);
        }
    }

    // Structure. `attach` puts the child at the index (clamped) of the
    // parent's children, taking it out of the list it was in; it panics
    // when the parent is missing and answers false, changing nothing, when
    // the child is.
    bool attach(NodeId parent, NodeId child, std::size_t index);
    // Takes the node out of its parent's children; answers the parent it had.
    std::optional<NodeId> unlink(NodeId node);
    // Whether the child may move under the new parent: both live, the child
    // no window root, the new parent not the child nor below it.
    bool may_move(NodeId child, NodeId new_parent) const;
    // Makes the live ones of `children` the node's children, in that order
    // (the node itself left out); children it had that are not among them
    // hang nowhere afterwards, and those whose owner is gone are released
    // at the next `release_orphans`. Answers the other parents the new
    // children came from, or none when nothing changed.
    std::optional<std::vector<NodeId>> replace_children(NodeId node, const std::vector<NodeId>& children);
    std::optional<NodeId> parent_of(NodeId node) const;
    std::vector<NodeId> children_of(NodeId node) const;
    std::size_t child_count(NodeId node) const;
    std::optional<NodeId> first_child(NodeId node) const;
    LayoutTraits traits_of(NodeId node) const;
    // Whether the node itself is hidden (see `set_hidden`).
    bool hidden_of(NodeId node) const;
    bool focused_of(NodeId node) const;
    // Node fields kept alike by every tree (see `NodeTree`).
    void mark_tweaked(NodeId node);
    void copy_flag_from(NodeId node, NodeId source);
    void set_text_style(NodeId node, std::uint64_t packed);
    // A selection the widget already shows: the index (-1 for none), also
    // as the node's value.
    void set_selected_index(NodeId node, std::optional<std::uint64_t> index);
    // What the user entered into the widget; answers whether the text changed.
    bool set_input_value(NodeId node, std::string text, double value);
    // Kept on the node whose widget shows the tooltip; an empty text is none.
    void record_tooltip(NodeId node, std::string text);
    // The node's recorded state, enabled only when no node from it up is
    // disabled; none for a stale key.
    std::optional<AuditState> accessibility_state(NodeId node) const;
    // The focused flag of a live node, of its wrapper chain and of the
    // single children below it down to the first with a native view.
    void set_focus_flags(NodeId node, bool focused);

    // Releases the node and everything below it, the node leaving its
    // parent first.
    void release(NodeId id);
    // Releases the nodes whose owner is gone and that hang nowhere and are
    // no window root.
    void release_orphans();
    // Releases every node, the window roots first.
    void release_all();

    // Window roots, the main window first; they are never released as orphans.
    const std::vector<NodeId>& windows() const { return m_windows; }
    bool is_window(NodeId id) const;
    void add_window(NodeId id);
    void remove_window(NodeId id);
    // Closes a window, or destroys any other node, through `destroy`. Among
    // several windows the closed one's entry goes; the only window keeps
    // its entry though its root is gone, as whatever asks for the main
    // window reads that entry.
    void close_window(NodeId id, const std::function<void(NodeId)>& destroy);

    // Element-identifier hosts: a node whose identifier another node shows,
    // and the links from a node to the one that answers for it.
    void link_id_host(NodeId node, NodeId other);
    void set_id_host(NodeId node, NodeId host);
    // The live node that shows the node's identifier, else the node itself.
    NodeId id_host(NodeId node) const;

    // The walks, bounded where a chain could run long. The native host is
    // the node itself when it has a native view, else that of its only
    // child, through at most 16 nodes; the wrapper chain is the parents
    // above that wrap the node alone without a native view of their own,
    // nearest first, at most 16.
    std::optional<NodeId> native_host(NodeId node) const;
    std::vector<NodeId> wrapper_chain(NodeId node) const;
    // The nodes whose widgets show the subtree: the node itself when it has
    // a native view, else those of its children, in order. A node without a
    // widget of its own but with several children (a labelled field) is
    // enabled or hidden through each of them.
    std::vector<NodeId> native_roots(NodeId node) const;
    // The node or the one it links to (through at most 16 links) that
    // enabled the gesture.
    std::optional<NodeId> gesture_target(NodeId node, GestureKind gesture) const;
    // The nearest ancestor that enabled the gesture.
    std::optional<NodeId> gesture_ancestor(NodeId node, GestureKind gesture) const;
    // Whether the node or one above it is disabled.
    bool is_disabled(NodeId node) const;
    // Whether a node between the node and its nearest ancestor with a native
    // view is disabled: a toolkit passes a disabled widget's state down to
    // the widgets in it, but such a node has no widget to pass it, so the
    // widgets joining below it are disabled one by one.
    bool disabled_without_widget_above(NodeId node) const;
    // Hides or shows the node with its subtree; hiding drops the frames
    // below it, which no layout pass places while it stays hidden.
    void set_hidden(NodeId node, bool hidden);
    // The node with that element identifier: the first in slot order that
    // stands in the search root (reached through parents, and from a held
    // cell through its holder), else the first in slot order anywhere.
    // Nodes hidden, or below a hidden node, do not count. The search root
    // is the first shown window of the window registry, else the first
    // window.
    std::optional<NodeId> find_by_element_id(std::string_view element_id, std::span<const HeldCell> cells) const;
    // The element identifiers, keys included, of the nodes the windows
    // show: depth first, window by window, a holder's cells (in the order
    // given) after its children; hidden subtrees left out.
    std::vector<std::string> mounted_element_ids(std::span<const HeldCell> cells) const;

    // What the toolkit draws for the node: `drawn` answers for each node
    // with a native view from the node up through its parents, and the
    // answers compose (`DisplayedState`); none for a stale key.
    using DrawnWidget = std::function<WidgetPresentation(NodeId)>;
    std::optional<DisplayedState> presentation_state(NodeId node, const DrawnWidget& drawn) const;
    // Each node with an element identifier and a native view whose value
    // `read_value` reads back as a `NativeReadout`, in slot order.
    using ReadValue = std::function<AnyValue(NodeId)>;
    std::vector<AuditRecord> snapshot_elements(const ReadValue& read_value) const;

private:
    struct Slot {
        std::uint32_t version = 0;
        std::unique_ptr<NodeRecord> node;
    };

    std::vector<Slot> m_slots;
    std::vector<std::uint32_t> m_free;
    std::size_t m_live = 0;
    ReleaseHook m_on_release;
    std::vector<NodeId> m_windows;
    std::unordered_map<NodeId, NodeId> m_id_hosts;
    std::unordered_map<NodeId, NodeId> m_id_links;
    // Filled by owner clean-ups, which must not touch the nodes themselves.
    std::shared_ptr<std::vector<NodeId>> m_orphan_inbox;
};

} // namespace kuv
