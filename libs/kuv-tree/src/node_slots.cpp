/*
 * Owns the node records in a slot map, where an id is an index plus a version and a stale id finds
 * nothing. Parent and child links are kept in step by `attach`, `unlink` and `replace_children`,
 * and most other methods are walks over those links. A node whose owner is cleaned up is first
 * queued in the orphan inbox and goes when `release_orphans` runs. Cells held by a list may have
 * no parent link, so the look-ups by element id take them as a separate span.
 */
#include <kuv/base/panic.hpp>
#include <kuv/core/shown_windows.hpp>
#include <kuv/gesture/gesture.hpp>
#include <kuv/tree/node_slots.hpp>

#include <algorithm>
#include <limits>
#include <unordered_set>
#include <utility>

namespace kuv {
namespace {

// Bounds the walks through wrappers and id links, so that links forming a loop still come to an
// end.
constexpr std::size_t chain_limit = 16;

bool has_gesture(const NodeRecord& node, GestureKind gesture) {
    return std::ranges::find(node.gestures, gesture) != node.gestures.end();
}

} // namespace

// Slot 0 is a placeholder that `insert` does not hand out, which is why the loops over the slots
// start at 1. The inbox is shared so that owner clean-ups can hold it weakly.
NodeSlots::NodeSlots(ReleaseHook on_release)
    : m_slots(1), m_on_release(std::move(on_release)),
      m_orphan_inbox(std::make_shared<std::vector<NodeId>>()) {}

NodeSlots::~NodeSlots() = default;

// Takes a non-null record, since its owner is read below. The version rises once here and once in
// `release`, so ids from an earlier use of the slot stop matching: a slot filled at version 5 goes
// to 6 when released and to 7 when reused.
NodeId NodeSlots::insert(std::unique_ptr<NodeRecord> node) {
    std::uint32_t index;
    if (!m_free.empty()) {
        index = m_free.back();
        m_free.pop_back();
    } else {
        if (m_slots.size() >= std::numeric_limits<std::uint32_t>::max()) throw Panic("kuv: the node slot map is full");
        index = static_cast<std::uint32_t>(m_slots.size());
        m_slots.emplace_back();
    }
    Slot& slot = m_slots[index];
    ++slot.version;
    slot.node = std::move(node);
    ++m_live;
    const NodeId id{index, slot.version};
    // The clean-up merely queues the id, so nothing is torn down while the owner is being cleaned
    // up. If the slot map has gone by then, the weak pointer no longer locks and the clean-up does
    // nothing.
    on_cleanup(slot.node->owner, [inbox = std::weak_ptr(m_orphan_inbox), id] {
        if (auto alive = inbox.lock()) alive->push_back(id);
    });
    return id;
}

// Gives null for an index past the end, for an outdated version and for an empty slot. The record
// sits behind a `unique_ptr`, so the pointer outlasts a growing slot vector but not the node's
// release.
NodeRecord* NodeSlots::find(NodeId id) {
    if (id.index >= m_slots.size()) return nullptr;
    Slot& slot = m_slots[id.index];
    return slot.version == id.version ? slot.node.get() : nullptr;
}

const NodeRecord* NodeSlots::find(NodeId id) const { return const_cast<NodeSlots*>(this)->find(id); }

// A missing parent is a panic, while a missing child is an ordinary false. The child leaves its
// old parent first, so the index counts places without it: moving A to index 2 in A, B, C gives B,
// C, A.
bool NodeSlots::attach(NodeId parent, NodeId child, std::size_t index) {
    NodeRecord* container = find(parent);
    if (!container) throw Panic("attach to missing parent");
    NodeRecord* attached = find(child);
    if (!attached) return false;
    unlink(child);
    // An index past the end means last. This has to follow the unlink, which may have shortened
    // this same list.
    const auto at = std::min(index, container->children.size());
    // Appended then rotated into place: GCC 12 misreads an insert here.
    container->children.push_back(child);
    // Moves the last element to `at` and shifts the rest right: X put at 1 in A, B, C goes from A,
    // B, C, X to A, X, B, C.
    std::rotate(container->children.begin() + static_cast<std::ptrdiff_t>(at), container->children.end() - 1,
                container->children.end());
    attached->parent = parent;
    return true;
}

// Clears both sides of the link and returns the former parent. A missing node and one without a
// parent both give nothing.
std::optional<NodeId> NodeSlots::unlink(NodeId node) {
    NodeRecord* found = find(node);
    if (!found || !found->parent) return std::nullopt;
    const NodeId parent = *std::exchange(found->parent, std::nullopt);
    if (NodeRecord* container = find(parent)) std::erase(container->children, node);
    return parent;
}

// Climbs from the new parent towards the root; meeting the child on the way means the move would
// close a loop. The climb starts at the new parent itself, so a node cannot go into itself either.
bool NodeSlots::may_move(NodeId child, NodeId new_parent) const {
    if (!contains(child) || !contains(new_parent) || is_window(child)) return false;
    for (std::optional<NodeId> at = new_parent; at;) {
        if (*at == child) return false;
        const NodeRecord* above = find(*at);
        at = above ? above->parent : std::nullopt;
    }
    return true;
}

// Nothing returned means no change, because the node is missing or already has these children in
// this order. An empty list means the children did change but none was taken from another parent.
std::optional<std::vector<NodeId>> NodeSlots::replace_children(NodeId node, const std::vector<NodeId>& children) {
    NodeRecord* container = find(node);
    if (!container || container->children == children) return std::nullopt;
    // The old children lose their parent before the new list is built, so one that stays is not
    // reported by `unlink` below as taken from somewhere.
    const std::vector<NodeId> previous = std::exchange(container->children, {});
    for (NodeId old : previous) {
        if (NodeRecord* child = find(old)) child->parent.reset();
    }
    std::vector<NodeId> other_parents;
    for (NodeId child_id : children) {
        NodeRecord* child = find(child_id);
        // Ids of missing nodes and the node itself are dropped, so the resulting list can be
        // shorter than the one given.
        if (!child || child_id == node) continue;
        if (const auto came_from = unlink(child_id)) other_parents.push_back(*came_from);
        child->parent = node;
        container->children.push_back(child_id);
    }
    // A child left out after its owner went would never go otherwise: the
    // owner's clean-up found it still attached.
    for (NodeId old : previous) {
        const NodeRecord* left = find(old);
        // Queued again here, the child is picked up by the next `release_orphans`, unless it has a
        // parent by then.
        if (left && !left->parent && !owner_is_alive(left->owner)) m_orphan_inbox->push_back(old);
    }
    return other_parents;
}

std::optional<NodeId> NodeSlots::parent_of(NodeId node) const {
    const NodeRecord* found = find(node);
    return found ? found->parent : std::nullopt;
}

std::vector<NodeId> NodeSlots::children_of(NodeId node) const {
    const NodeRecord* found = find(node);
    return found ? found->children : std::vector<NodeId>{};
}

std::size_t NodeSlots::child_count(NodeId node) const {
    const NodeRecord* found = find(node);
    return found ? found->children.size() : 0;
}

std::optional<NodeId> NodeSlots::first_child(NodeId node) const {
    const NodeRecord* found = find(node);
    if (!found || found->children.empty()) return std::nullopt;
    return found->children.front();
}

LayoutTraits NodeSlots::traits_of(NodeId node) const {
    const NodeRecord* found = find(node);
    return found ? found->traits : LayoutTraits{};
}

// The value text comes before the label, and its presence decides, not its content. With neither,
// the node keeps the text it had.
void adopt_canvas_text(NodeRecord& node) {
    if (node.kind != "kuv.canvas") return;
    if (const auto& shown = node.accessibility.value_text ? node.accessibility.value_text : node.accessibility.label)
        node.text = *shown;
}

bool NodeSlots::hidden_of(NodeId node) const {
    const NodeRecord* found = find(node);
    return found && found->hidden;
}

bool NodeSlots::focused_of(NodeId node) const {
    const NodeRecord* found = find(node);
    return found && found->focused;
}

void NodeSlots::mark_tweaked(NodeId node) {
    if (NodeRecord* found = find(node)) found->tweaked = true;
}

// A missing source clears the flag rather than leaving it as it was.
void NodeSlots::copy_flag_from(NodeId node, NodeId source) {
    NodeRecord* found = find(node);
    if (!found) return;
    const NodeRecord* from = find(source);
    found->traits.tree_bytes[LayoutTraits::wrapped_flag] = from ? from->traits.tree_bytes[LayoutTraits::wrapped_flag] : 0;
}

// The low 16 bits hold the size, the next two bytes the two text fields, and bit 32 the wrapped
// flag. Parts can be left out: size 0 and field value 255 keep what is stored, and a clear bit 32
// does not reset the flag. For example 0x1FF02010E stores size 270 as bytes 0x0E and 0x01, sets
// the first field to 2, keeps the second and sets the flag.
void NodeSlots::set_text_style(NodeId node, std::uint64_t packed) {
    NodeRecord* found = find(node);
    if (!found) return;
    auto& bytes = found->traits.tree_bytes;
    if (const auto size = static_cast<std::uint16_t>(packed & 0xFFFF); size != 0) {
        bytes[LayoutTraits::text_size] = static_cast<std::uint8_t>(size & 0xFF);
        bytes[LayoutTraits::text_size + 1] = static_cast<std::uint8_t>(size >> 8);
    }
    for (std::size_t field = 0; field < 2; ++field) {
        const auto value = static_cast<std::uint8_t>((packed >> (16 + 8 * field)) & 0xFF);
        if (value != 255) bytes[LayoutTraits::text_fields + field] = value;
    }
    if ((packed >> 32) & 1) bytes[LayoutTraits::wrapped_flag] = 1;
}

// No selection is recorded as -1.
void NodeSlots::set_selected_index(NodeId node, std::optional<std::uint64_t> index) {
    NodeRecord* found = find(node);
    if (!found) return;
    record_selection(*found, index ? static_cast<std::int64_t>(*index) : -1);
}

// The result speaks for the text alone: a new `value` with the same text is stored but returns
// false. The comparison has to come before the text is moved in.
bool NodeSlots::set_input_value(NodeId node, std::string text, double value) {
    NodeRecord* found = find(node);
    if (!found) return false;
    const bool text_changed = found->text != text;
    found->text = std::move(text);
    found->value = value;
    return text_changed;
}

// The tooltip is kept on the native view that stands for the node, and dropped when `native_host`
// finds none. An empty text removes the tooltip but still marks it as set, which keeps it apart
// from one that was never given.
void NodeSlots::record_tooltip(NodeId node, std::string text) {
    const auto host = native_host(node);
    if (!host) return;
    NodeRecord& shown = *find(*host);
    shown.tooltip_set = true;
    if (text.empty()) shown.tooltip.reset();
    else shown.tooltip = std::move(text);
}

std::optional<AuditState> NodeSlots::accessibility_state(NodeId node) const {
    const NodeRecord* found = find(node);
    if (!found) return std::nullopt;
    return AuditState{.font = found->font,
                      .text = found->text,
                      .options = found->options,
                      .tooltip = found->tooltip,
                      .value = found->value,
                      .selected_index = found->selected_index,
                      .checked = found->checked,
                      .enabled = found->enabled && !is_disabled(node),
                      .focused = found->focused};
}

// Wrappers around a native view have no view of their own, so the flag is copied both up the
// wrapper chain and down to the view, and `focused_of` answers alike for them.
void NodeSlots::set_focus_flags(NodeId node, bool focused) {
    NodeRecord* found = find(node);
    if (!found) return;
    found->focused = focused;
    for (NodeId wrapper : wrapper_chain(node)) find(wrapper)->focused = focused;
    // Down the single children to the first native view below the node,
    // which shows what the node wraps; the node's own view is passed over.
    const NodeRecord* at = found;
    for (std::size_t visited = 0; visited < chain_limit && at->children.size() == 1; ++visited) {
        NodeRecord* child = find(at->children.front());
        if (!child) return;
        child->focused = focused;
        if (child->has_native_view()) return;
        at = child;
    }
}

// Releases the node and what hangs below it, parents before children. Just the top node is
// unlinked, since the lists that name the others go with their parents.
void NodeSlots::release(NodeId id) {
    if (!contains(id)) return;
    unlink(id);
    std::vector<NodeId> pending{id};
    while (!pending.empty()) {
        const NodeId at = pending.back();
        pending.pop_back();
        NodeRecord* found = find(at);
        if (!found) continue;
        std::erase(m_windows, at);
        m_id_hosts.erase(at);
        m_id_links.erase(at);
        gesture::forget(at);
        // The hook runs while the record is still in its slot, so the id can still be looked up
        // from inside it.
        if (m_on_release) m_on_release(at, *found);
        // The hook may have released other nodes, so the slot is looked up again.
        Slot& slot = m_slots[at.index];
        // Skips a node that the hook itself released; going on would put the slot on the free list
        // twice.
        if (slot.version != at.version || !slot.node) continue;
        // The record is moved out first so that its child list is still there to be walked after
        // the slot has been given up.
        std::unique_ptr<NodeRecord> released = std::move(slot.node);
        ++slot.version;
        m_free.push_back(at.index);
        --m_live;
        pending.insert(pending.end(), released->children.rbegin(), released->children.rend());
    }
}

// The inbox is emptied before the loop, so ids queued during these releases wait for the next
// call. A node that still has a parent is left to go with that parent, and a window stays until it
// is closed.
void NodeSlots::release_orphans() {
    for (NodeId id : std::exchange(*m_orphan_inbox, {})) {
        const NodeRecord* found = find(id);
        if (found && !found->parent && !is_window(id)) release(id);
    }
}

void NodeSlots::release_all() {
    // Works on a copy, because `release` erases from `m_windows`. The loop after it takes the
    // nodes that hung in no window.
    for (NodeId window : std::vector<NodeId>(m_windows)) release(window);
    for (std::uint32_t index = 1; index < m_slots.size(); ++index) {
        if (m_slots[index].node) release(NodeId{index, m_slots[index].version});
    }
}

bool NodeSlots::is_window(NodeId id) const { return std::ranges::find(m_windows, id) != m_windows.end(); }

void NodeSlots::add_window(NodeId id) {
    if (!is_window(id)) m_windows.push_back(id);
}

void NodeSlots::remove_window(NodeId id) { std::erase(m_windows, id); }

// With several windows, the closing one leaves the list before `destroy` runs. The last one stays
// listed, and since `destroy` may erase it, a list of one is put back afterwards. Closing A of A
// and B keeps B; closing B after that still leaves B's id in the list.
void NodeSlots::close_window(NodeId id, const std::function<void(NodeId)>& destroy) {
    if (m_windows.size() > 1) remove_window(id);
    const std::vector<NodeId> kept = m_windows;
    destroy(id);
    if (kept.size() == 1) m_windows = kept;
}

// A node linked to itself would make `gesture_target` go round on the spot, so that case is
// ignored.
void NodeSlots::link_id_host(NodeId node, NodeId other) {
    if (node != other) m_id_links[node] = other;
}

// Records both ways: `id_host` leads from the node to its host, and the link leads
// `gesture_target` from the host back to the node.
void NodeSlots::set_id_host(NodeId node, NodeId host) {
    if (node == host) return;
    m_id_hosts[node] = host;
    m_id_links[host] = node;
}

// A host that has since been released is passed over, and the node then stands for itself.
NodeId NodeSlots::id_host(NodeId node) const {
    const auto host = m_id_hosts.find(node);
    return host != m_id_hosts.end() && contains(host->second) ? host->second : node;
}

// Goes down while there is exactly one child. A branch or a childless node without a native view
// gives nothing, as the node then has no single view to stand for it.
std::optional<NodeId> NodeSlots::native_host(NodeId node) const {
    NodeId at = node;
    for (std::size_t examined = 0; examined < chain_limit; ++examined) {
        const NodeRecord* found = find(at);
        if (!found) return std::nullopt;
        if (found->has_native_view()) return at;
        if (found->children.size() != 1) return std::nullopt;
        at = found->children.front();
    }
    return std::nullopt;
}

// Finds the topmost native views at or below the node, in child order. The walk does not enter a
// native view, so views nested inside one are left out.
std::vector<NodeId> NodeSlots::native_roots(NodeId node) const {
    std::vector<NodeId> roots;
    std::vector<NodeId> pending{node};
    while (!pending.empty()) {
        const NodeId at = pending.back();
        pending.pop_back();
        const NodeRecord* found = find(at);
        if (!found) continue;
        if (found->has_native_view()) {
            roots.push_back(at);
            continue;
        }
        pending.insert(pending.end(), found->children.rbegin(), found->children.rend());
    }
    return roots;
}

// Lists the ancestors that wrap just this node, nearest first. It ends at the first one that has a
// native view or more than one child.
std::vector<NodeId> NodeSlots::wrapper_chain(NodeId node) const {
    std::vector<NodeId> chain;
    const NodeRecord* found = find(node);
    std::optional<NodeId> parent = found ? found->parent : std::nullopt;
    while (parent && chain.size() < chain_limit) {
        const NodeRecord* wrapper = find(*parent);
        if (!wrapper || wrapper->has_native_view() || wrapper->children.size() != 1) break;
        chain.push_back(*parent);
        parent = wrapper->parent;
    }
    return chain;
}

std::optional<NodeId> NodeSlots::gesture_target(NodeId node, GestureKind gesture) const {
    std::optional<NodeId> at = node;
    // Looks at the start node and then follows at most 16 links. The bound matters because
    // `link_id_host` accepts A to B as well as B to A.
    for (std::size_t step = 0; at && step <= chain_limit; ++step) {
        const NodeRecord* found = find(*at);
        if (!found) return std::nullopt;
        if (has_gesture(*found, gesture)) return at;
        const auto link = m_id_links.find(*at);
        at = link == m_id_links.end() ? std::nullopt : std::optional(link->second);
    }
    return std::nullopt;
}

// The search starts at the parent, so a gesture on the node itself does not count.
std::optional<NodeId> NodeSlots::gesture_ancestor(NodeId node, GestureKind gesture) const {
    const NodeRecord* found = find(node);
    for (auto at = found ? found->parent : std::nullopt; at;) {
        const NodeRecord* ancestor = find(*at);
        if (!ancestor) return std::nullopt;
        if (has_gesture(*ancestor, gesture)) return at;
        at = ancestor->parent;
    }
    return std::nullopt;
}

// Disabling is inherited: the node's own flag is read first, then those of its ancestors up to the
// root.
bool NodeSlots::is_disabled(NodeId node) const {
    for (const NodeRecord* at = find(node); at; at = at->parent ? find(*at->parent) : nullptr) {
        if (at->disabled) return true;
    }
    return false;
}

// Unlike `is_disabled`, this leaves out the node's own flag and stops at the nearest ancestor with
// a native view, without reading that ancestor's flag.
bool NodeSlots::disabled_without_widget_above(NodeId node) const {
    const NodeRecord* found = find(node);
    for (const NodeRecord* at = found && found->parent ? find(*found->parent) : nullptr; at && !at->has_native_view();
         at = at->parent ? find(*at->parent) : nullptr) {
        if (at->disabled) return true;
    }
    return false;
}

// The sort is stable, so cells with the same row keep the order they came in: rows 2, 0, 2 become
// 0, then the first 2, then the second.
std::vector<HeldCell> in_row_order(std::vector<RowHeldCell> cells) {
    std::ranges::stable_sort(cells, {}, &RowHeldCell::row);
    std::vector<HeldCell> ordered;
    ordered.reserve(cells.size());
    for (const RowHeldCell& cell : cells) ordered.push_back(cell.held);
    return ordered;
}

namespace {

std::optional<NodeId> holder_of(NodeId cell, std::span<const HeldCell> cells) {
    const auto held = std::ranges::find(cells, cell, &HeldCell::cell);
    return held != cells.end() ? std::optional(held->holder) : std::nullopt;
}

} // namespace

void NodeSlots::set_hidden(NodeId node, bool hidden) {
    NodeRecord* found = find(node);
    if (!found) return;
    found->hidden = hidden;
    if (!hidden) return;
    std::vector<NodeId> pending{node};
    while (!pending.empty()) {
        NodeRecord* record = find(pending.back());
        pending.pop_back();
        if (!record) continue;
        // A hidden subtree forgets where it was placed, and `size_changed` treats a missing
        // earlier frame as a new size. Showing the node again does not bring the frames back.
        record->frame.reset();
        pending.insert(pending.end(), record->children.begin(), record->children.end());
    }
}

// Prefers a visible match inside the search root's window, else takes the first visible match in
// slot order. That order need not follow the tree, because freed slots are reused.
std::optional<NodeId> NodeSlots::find_by_element_id(std::string_view element_id, std::span<const HeldCell> cells) const {
    // The registry's search root is read without the tree, so a look-up made
    // while the tree is in use works as well.
    std::optional<NodeId> search_root = shown_windows::search_root();
    // A search root whose node has gone gives way to the first listed window.
    if (!search_root || !find(*search_root))
        search_root = m_windows.empty() ? std::nullopt : std::optional(m_windows.front());
    // Where the node hangs: the window root it is reached from, if any, and
    // whether a node on the way there is hidden.
    struct Placement {
        std::optional<NodeId> window;
        bool hidden = false;
    };
    const auto placement = [&](NodeId node) {
        Placement placed;
        // A path without repeats cannot be longer than the number of slots, so the count ends a
        // walk caught in a cycle.
        for (std::size_t steps = 0; steps <= m_slots.size(); ++steps) {
            const NodeRecord* record = find(node);
            if (!record) break;
            placed.hidden = placed.hidden || record->hidden;
            // The walk ends at the first window even if that window has a parent, so a hidden node
            // above the window does not hide the match.
            if (is_window(node)) {
                placed.window = node;
                break;
            }
            if (record->parent) node = *record->parent;
            else if (const auto holder = holder_of(node, cells)) node = *holder;
            else break;
        }
        return placed;
    };
    std::optional<NodeId> first;
    for (std::uint32_t index = 1; index < m_slots.size(); ++index) {
        const Slot& slot = m_slots[index];
        if (!slot.node || slot.node->element_id != element_id) continue;
        const NodeId match{index, slot.version};
        const Placement placed = placement(match);
        // Being hidden rules a match out completely, even when no other node has the id.
        if (placed.hidden) continue;
        if (!first) first = match;
        if (search_root && placed.window == search_root) return match;
    }
    return first;
}

// Walks down from each window and lists a node's id before those of its children and held cells. A
// hidden node takes its whole subtree with it. Nodes are visited once, but two nodes sharing an id
// yield it twice.
std::vector<std::string> NodeSlots::mounted_element_ids(std::span<const HeldCell> cells) const {
    std::vector<std::string> ids;
    // A window's root may also hang inside another window: each node once.
    std::unordered_set<NodeId> seen;
    // The lambda receives itself as `self`, since it cannot name itself in order to recurse.
    const auto visit = [&](const auto& self, NodeId node, std::size_t depth) -> void {
        const NodeRecord* record = find(node);
        // Deeper than any tree a window shows: a cycle.
        if (!record || record->hidden || depth > m_slots.size() || !seen.insert(node).second) return;
        if (record->element_id) ids.push_back(*record->element_id);
        for (const NodeId child : record->children) self(self, child, depth + 1);
        for (const HeldCell& held : cells)
            if (held.holder == node) self(self, held.cell, depth + 1);
    };
    for (const NodeId window : m_windows) visit(visit, window, 0);
    return ids;
}

// Combines what the native views from the node up to the root draw: opacities multiply and
// translations add up. A node at 0.5 inside a parent at 0.5 gives 0.25, and moves of (10, 0) and
// (0, 5) give (10, 5). Without a native view on the way, the fields stay unset.
std::optional<DisplayedState> NodeSlots::presentation_state(NodeId node, const DrawnWidget& drawn) const {
    if (!contains(node)) return std::nullopt;
    DisplayedState state;
    for (std::optional<NodeId> at = node; at;) {
        const NodeRecord* found = find(*at);
        if (!found) break;
        if (found->has_native_view()) {
            const WidgetPresentation widget = drawn(*at);
            state.opacity = state.opacity.value_or(1) * widget.opacity;
            const ev::Point moved = state.translation.value_or(ev::Point{});
            state.translation = ev::Point{moved.x + widget.translation.x, moved.y + widget.translation.y};
            // The frame is the node's own, so it stays unset when the node has no native view.
            if (*at == node) state.frame = widget.bounds;
            // The nearest background wins, as the walk goes outwards and does not replace one
            // already found.
            if (!state.background) state.background = widget.background;
        }
        // A node recorded as its own parent would otherwise keep the loop going.
        if (found->parent == at) break;
        at = found->parent;
    }
    return state;
}

// Records come in slot order, not tree order. A node needs an element id, a native view and a
// value that holds a `NativeReadout` to be listed.
std::vector<AuditRecord> NodeSlots::snapshot_elements(const ReadValue& read_value) const {
    std::vector<AuditRecord> records;
    for (std::uint32_t index = 1; index < m_slots.size(); ++index) {
        const NodeRecord* node = m_slots[index].node.get();
        if (!node || !node->element_id || !node->has_native_view()) continue;
        const AnyValue value = read_value(NodeId{index, m_slots[index].version});
        if (const auto* readout = value.get<NativeReadout>())
            records.push_back({*node->element_id, node->accessibility, node->kind, *readout});
    }
    return records;
}

} // namespace kuv
