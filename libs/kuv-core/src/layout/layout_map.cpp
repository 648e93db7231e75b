/*
 * Keeps, for each thread, the size callbacks that nodes have set. Callbacks are shared, so the
 * pointer from node_layout stays valid after the node is forgotten or given another callback.
 * After the thread's teardown, setting and looking up panic, while forget_node does nothing.
 */
#include <kuv/base/borrow_cell.hpp>
#include <kuv/base/panic.hpp>
#include <kuv/core/layout.hpp>

#include <unordered_map>

namespace kuv::layout {

namespace {

using Map = std::unordered_map<NodeId, std::shared_ptr<const SizeCallback>>;

// Trivially destructible, so it stays readable while the map is torn down
// (a dropped callback may forget its own node).
thread_local bool t_torn_down = false;

struct Holder {
    BorrowCell<Map> map{{}, "kuv: layout map already in use"};
    // The body runs before the map member is destroyed, so the flag is already set when the
    // callbacks go.
    ~Holder() { t_torn_down = true; }
};

BorrowCell<Map>* layout_map() {
    if (t_torn_down) return nullptr;
    thread_local Holder holder;
    return &holder.map;
}

BorrowCell<Map>& live_map() {
    auto* map = layout_map();
    if (!map) throw Panic("kuv: layout map used after its thread's teardown");
    return *map;
}

} // namespace

void set_node_layout(NodeId node, std::shared_ptr<const SizeCallback> callback) {
    // Outlives the borrow below: destroying the old callback may re-enter this map, which would
    // panic while the cell is held.
    std::shared_ptr<const SizeCallback> replaced;
    {
        auto map = live_map().borrow();
        auto& slot = (*map)[node];
        replaced = std::exchange(slot, std::move(callback));
    }
}

void forget_node(NodeId node) {
    auto* map = layout_map();
    if (!map) return;
    std::shared_ptr<const SizeCallback> dropped;
    {
        auto entries = map->borrow();
        auto found = entries->find(node);
        if (found == entries->end()) return;
        dropped = std::move(found->second);
        entries->erase(found);
    }
}

std::shared_ptr<const SizeCallback> node_layout(NodeId node) {
    auto entries = live_map().borrow();
    auto found = entries->find(node);
    return found == entries->end() ? nullptr : found->second;
}

} // namespace kuv::layout
