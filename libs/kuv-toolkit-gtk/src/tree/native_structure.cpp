#include "widgets.hpp"

#include "../nav/arranging_kinds.hpp"

#include <kuv/base/panic.hpp>
#include <kuv/gesture/gesture.hpp>
#include <kuv/layout/layout.hpp>
#include <kuv/toolkit-gtk/cell.hpp>
#include <kuv/toolkit-gtk/native_tree.hpp>

#include <algorithm>

namespace kuv::gtk {

NativeTree::NativeTree(RendererRegistry renderers) : m_renderers(std::move(renderers)) {}

NativeTree::~NativeTree() {
    for (NodeId window : std::vector<NodeId>(m_windows)) destroy(window);
    for (std::uint32_t index = 0; index < m_slots.size(); ++index) {
        if (m_slots[index].node) destroy(NodeId{index, m_slots[index].version});
    }
}

NativeTree::Node* NativeTree::live(NodeId id) {
    if (id.index >= m_slots.size()) return nullptr;
    Slot& slot = m_slots[id.index];
    return slot.version == id.version ? slot.node.get() : nullptr;
}

const NativeTree::Node* NativeTree::live(NodeId id) const { return const_cast<NativeTree*>(this)->live(id); }

bool NativeTree::is_window(NodeId id) const { return std::ranges::find(m_windows, id) != m_windows.end(); }

std::size_t NativeTree::cached_measures(NodeId node) const {
    const Node* found = live(node);
    return found ? found->measures.size() : 0;
}

void NativeTree::release_orphans() {
    auto inbox = std::exchange(*m_orphan_inbox, {});
    for (NodeId id : inbox) {
        const Node* found = live(id);
        if (found && !found->parent && !is_window(id)) destroy(id);
    }
}

void NativeTree::unlink_from_parent(NodeId id, Node& child) {
    if (!child.parent) return;
    if (Node* parent = live(*child.parent)) std::erase(parent->children, id);
    child.parent.reset();
}

void NativeTree::destroy(NodeId id) {
    Node* found = live(id);
    if (!found) return;
    // A secondary window closed by the framework goes with its root.
    if (GtkWindow* window = secondary_window(id)) gtk_window_destroy(window);
    const std::optional<NodeId> parent = found->parent;
    unlink_from_parent(id, *found);
    for (NodeId child : std::vector<NodeId>(found->children)) destroy(child);
    std::erase(m_windows, id);
    m_id_hosts.erase(id);
    m_id_links.erase(id);
    m_menus.erase(id);
    forget_collections(id);
    forget_popover(id);
    gesture::forget(id);
    Slot& slot = m_slots[id.index];
    auto released = std::move(slot.node);
    slot.version += 2;  // live versions stay odd
    m_free.push_back(id.index);
    if (GtkWidget* widget = released->widget.get()) {
        if (const RendererEntry* entry = m_renderers.find(released->kind); entry && entry->teardown)
            entry->teardown(widget);
        forget_widget(widget);
        nav::forget_widget(widget);
        if (GtkWidget* holder = gtk_widget_get_parent(widget)) {
            if (GTK_IS_FIXED(holder)) gtk_fixed_remove(GTK_FIXED(holder), widget);
            else if (GTK_IS_BUTTON(holder)) gtk_button_set_child(GTK_BUTTON(holder), nullptr);
            else if (cell::is_cell(holder)) cell::remove_child(holder, widget);
        }
    }
    if (parent) sync_host_above(*parent);
}

NodeId NativeTree::create_node(std::string_view kind, const AnyValue& props, std::shared_ptr<LayoutDelegate> delegate,
                               const LayoutTraits& traits, bool create_native, bool layout_boundary, Owner owner) {
    release_orphans();
    std::uint32_t index;
    if (!m_free.empty()) {
        index = m_free.back();
        m_free.pop_back();
    } else {
        index = static_cast<std::uint32_t>(m_slots.size());
        m_slots.emplace_back();
    }
    Slot& slot = m_slots[index];
    if (slot.version % 2 == 0) ++slot.version;
    slot.node = std::make_unique<Node>();
    Node& created = *slot.node;
    created.kind = std::string(kind);
    created.delegate = std::move(delegate);
    created.traits = traits;
    created.owner = owner;
    created.layout_boundary = layout_boundary;
    const NodeId id{index, slot.version};
    if (create_native) give_widget(id, created, create_widget(m_renderers, created.kind, props, id.packed()));
    on_cleanup(owner, [inbox = std::weak_ptr(m_orphan_inbox), id] {
        if (auto alive = inbox.lock()) alive->push_back(id);
    });
    return id;
}

void NativeTree::attach(NodeId parent, NodeId child, std::size_t index) {
    Node* container = live(parent);
    if (!container) throw Panic("kuv: attach to a missing parent");
    Node* attached = live(child);
    if (!attached) return;
    const std::optional<NodeId> old_parent = attached->parent;
    unlink_from_parent(child, *attached);
    const auto at = std::min(index, container->children.size());
    // Appended then rotated into place: GCC 12 misreads an insert here.
    container->children.push_back(child);
    std::rotate(container->children.begin() + static_cast<std::ptrdiff_t>(at), container->children.end() - 1,
                container->children.end());
    attached->parent = parent;
    if (old_parent && *old_parent != parent) sync_host_above(*old_parent);
    sync_host_above(parent);
    clear_measures_up(parent);
    m_layout_dirty = true;
}

void NativeTree::append_child(NodeId parent, NodeId child) {
    release_orphans();
    attach(parent, child, ~std::size_t{0});
}

void NativeTree::insert_child(NodeId parent, NodeId child, std::size_t index) {
    release_orphans();
    attach(parent, child, index);
}

bool NativeTree::move_child(NodeId child, NodeId new_parent) {
    release_orphans();
    if (!live(child) || !live(new_parent) || is_window(child)) return false;
    for (std::optional<NodeId> at = new_parent; at; at = live(*at)->parent) {
        if (*at == child) return false;
    }
    attach(new_parent, child, ~std::size_t{0});
    return true;
}

void NativeTree::set_children(NodeId node_id, std::vector<NodeId> children) {
    release_orphans();
    Node* container = live(node_id);
    if (!container || container->children == children) return;
    std::vector<NodeId> old_parents;
    for (NodeId old : std::exchange(container->children, {})) {
        if (Node* child = live(old)) child->parent.reset();
    }
    for (NodeId child_id : children) {
        Node* child = live(child_id);
        if (!child || child_id == node_id) continue;
        if (child->parent) old_parents.push_back(*child->parent);
        unlink_from_parent(child_id, *child);
        child->parent = node_id;
        container->children.push_back(child_id);
    }
    for (NodeId old_parent : old_parents) sync_host_above(old_parent);
    sync_host_above(node_id);
    clear_measures_up(node_id);
    m_layout_dirty = true;
    // Children left out and owned by a gone owner go now.
    for (std::uint32_t index = 0; index < m_slots.size(); ++index) {
        const Node* left = m_slots[index].node.get();
        if (left && !left->parent && !is_window({index, m_slots[index].version}) && !owner_is_alive(left->owner))
            m_orphan_inbox->push_back({index, m_slots[index].version});
    }
    release_orphans();
}

void NativeTree::detach(NodeId node_id) {
    release_orphans();
    Node* found = live(node_id);
    if (!found) return;
    const std::optional<NodeId> parent = found->parent;
    unlink_from_parent(node_id, *found);
    if (parent) {
        sync_host_above(*parent);
        clear_measures_up(*parent);
        m_layout_dirty = true;
    }
    if (!owner_is_alive(found->owner)) destroy(node_id);
}

bool NativeTree::contains(NodeId node_id) { return live(node_id) != nullptr; }

NodeId NativeTree::mount_root(GtkWidget* host, double width, double height) {
    const NodeId root = create_node("kuv.container", AnyValue{}, std::make_shared<PassThroughDelegate>(), {}, false,
                                    true, root_owner());
    give_widget(root, *live(root), host);
    add_window(root, width, height);
    return root;
}

} // namespace kuv::gtk
