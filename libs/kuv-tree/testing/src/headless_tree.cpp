#include <kuv/base/panic.hpp>
#include <kuv/core/pump.hpp>
#include <kuv/gesture/gesture.hpp>
#include <kuv/layout/layout.hpp>
#include <kuv/tree/testing/headless_tree.hpp>

#include <algorithm>

namespace kuv::testing {

HeadlessTree::HeadlessTree(std::shared_ptr<Record> record) : m_record(std::move(record)) {
    m_record->capabilities.fill(SupportLevel::Unsupported);
}

HeadlessTree::~HeadlessTree() = default;

void HeadlessTree::note(std::string_view operation) {
    if (m_record->log_operations) m_record->operations.emplace_back(operation);
    release_orphans();
    if (m_record->on_operation) m_record->on_operation(operation);
}

HeadlessTree::Node* HeadlessTree::live(NodeId id) {
    if (id.index >= m_slots.size()) return nullptr;
    Slot& slot = m_slots[id.index];
    return slot.version == id.version ? slot.node.get() : nullptr;
}

const HeadlessTree::Node* HeadlessTree::node(NodeId id) const {
    return const_cast<HeadlessTree*>(this)->live(id);
}

bool HeadlessTree::is_window(NodeId id) const { return std::ranges::find(m_windows, id) != m_windows.end(); }

void HeadlessTree::release_orphans() {
    auto inbox = std::exchange(*m_orphan_inbox, {});
    for (NodeId id : inbox) {
        const Node* found = live(id);
        if (found && !found->parent && !is_window(id)) destroy(id);
    }
}

void HeadlessTree::unlink_from_parent(NodeId id, Node& child) {
    if (!child.parent) return;
    if (Node* parent = live(*child.parent)) std::erase(parent->children, id);
    child.parent.reset();
}

void HeadlessTree::destroy(NodeId id) {
    Node* found = live(id);
    if (!found) return;
    unlink_from_parent(id, *found);
    for (NodeId child : std::vector<NodeId>(found->children)) destroy(child);
    std::erase(m_windows, id);
    m_id_hosts.erase(id);
    m_id_links.erase(id);
    m_menus.erase(id);
    gesture::forget(id);
    forget_cells_of(id);
    Slot& slot = m_slots[id.index];
    auto released = std::move(slot.node);
    ++slot.version;
    m_free.push_back(id.index);
    ++m_record->released_nodes;
}

void HeadlessTree::attach(NodeId parent, NodeId child, std::size_t index) {
    Node* container = live(parent);
    if (!container) throw Panic("attach to missing parent");
    Node* attached = live(child);
    if (!attached) return;
    unlink_from_parent(child, *attached);
    const auto at = std::min(index, container->children.size());
    container->children.insert(container->children.begin() + static_cast<std::ptrdiff_t>(at), child);
    attached->parent = parent;
    m_layout_dirty = true;
}

NodeId HeadlessTree::add_root_window(double width, double height) {
    NodeId root = create_node("kuv.container", AnyValue{}, std::make_shared<PassThroughDelegate>(), {}, true, false,
                              current_owner());
    add_window(root, width, height);
    set_frame(root, {0, 0, width, height});
    return root;
}

void HeadlessTree::set_frame(NodeId id, Rect frame) {
    if (Node* found = live(id)) found->frame = frame;
}

void HeadlessTree::inject(std::optional<NodeId> target, Event event) { event_sink(target, std::move(event)); }

} // namespace kuv::testing
