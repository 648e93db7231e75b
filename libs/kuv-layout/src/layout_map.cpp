/*
 * Keeps, for each thread, a map from nodes to their size callbacks, with functions to set, forget
 * and look up an entry. The map is reached through a borrow that must not overlap another, so
 * callbacks leaving it are released only after the borrow ends.
 */
#include <kuv/base/borrow_cell.hpp>
#include <kuv/base/thread_slot.hpp>
#include <kuv/layout/layout.hpp>

#include <unordered_map>

namespace kuv::layout {

namespace {

using Map = std::unordered_map<NodeId, std::shared_ptr<const SizeCallback>>;

struct LayoutMap {
    BorrowCell<Map> map{{}, "kuv: layout map already in use"};
};

// A callback dropped while the map is torn down may forget its own node.
constinit thread_local ThreadSlot<LayoutMap> t_layout_map{"kuv: layout map used after its thread's teardown"};

BorrowCell<Map>* layout_map() {
    auto* record = t_layout_map.if_alive();
    return record ? &record->map : nullptr;
}

BorrowCell<Map>& live_map() { return t_layout_map.get().map; }

} // namespace

void set_node_layout(NodeId node, std::shared_ptr<const SizeCallback> callback) {
    // Outlives the inner block, so a callback whose destruction calls back into this map finds it
    // free.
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

// Returns a shared pointer, which keeps the callback alive even if its entry is replaced
// meanwhile.
std::shared_ptr<const SizeCallback> node_layout(NodeId node) {
    auto entries = live_map().borrow();
    auto found = entries->find(node);
    return found == entries->end() ? nullptr : found->second;
}

} // namespace kuv::layout
