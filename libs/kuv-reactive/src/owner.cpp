// Owners: creation, disposal, cleanups and context values.
#include "runtime_private.hpp"

#include <kuv/reactive/owner.hpp>

#include <algorithm>

namespace kuv {
namespace {

// Links both ways: the entry records its parent and the parent lists the new key. A child of an
// owner at depth 2 gets depth 3. A parent that is gone gives depth 1 and no link back; a detached
// owner keeps the entry's default parent and depth.
ReactiveKey insert_owner(ReactiveRuntime& runtime, ReactiveKey parent, bool detached) {
    OwnerEntry entry;
    if (!detached) {
        const OwnerEntry* parent_entry = runtime.owners.get(parent);
        entry.parent = parent;
        entry.depth = parent_entry ? parent_entry->depth + 1 : 1;
    }
    const ReactiveKey key = runtime.owners.insert(std::move(entry));
    // Looked up again instead of reusing the pointer from above, because the insert may have moved
    // the entries.
    if (OwnerEntry* parent_entry = detached ? nullptr : runtime.owners.get(parent))
        parent_entry->children.push_back(key);
    return key;
}

// Does not keep the order: the last key fills the hole, so removing a from [a, b, c] leaves [c,
// b]. A key that is not listed changes nothing.
void swap_remove(std::vector<ReactiveKey>& keys, ReactiveKey key) {
    auto found = std::ranges::find(keys, key);
    if (found == keys.end()) return;
    *found = keys.back();
    keys.pop_back();
}

} // namespace

Owner root_owner() { return Owner(HeldRuntime()->root_owner); }

Owner current_owner() { return Owner(HeldRuntime()->current_owner); }

Owner set_current_owner(Owner owner) {
    HeldRuntime runtime;
    return Owner(std::exchange(runtime->current_owner, owner.key()));
}

Owner create_owner() {
    HeldRuntime runtime;
    return Owner(insert_owner(*runtime, runtime->current_owner, false));
}

Owner create_child_owner(Owner parent) {
    HeldRuntime runtime;
    return Owner(insert_owner(*runtime, parent.key(), false));
}

Owner create_detached_owner() {
    HeldRuntime runtime;
    return Owner(insert_owner(*runtime, ReactiveKey::null(), true));
}

bool owner_is_alive(Owner owner) { return HeldRuntime()->owners.contains(owner.key()); }

// Disposes depth first: children, then this owner's nodes, then its own cleanups. Owner and nodes
// have left the arenas before those cleanups run, so a cleanup that looks them up finds them gone.
// A second call for the same owner returns early.
void dispose_owner(Owner owner) {
    const ReactiveKey key = owner.key();
    std::vector<ReactiveKey> children;
    {
        HeldRuntime runtime;
        const OwnerEntry* entry = runtime->owners.get(key);
        if (!entry) return;
        // Copied because each child's disposal takes its key out of the live list, which would
        // upset a loop over it.
        children = entry->children;
    }
    for (ReactiveKey child : children) dispose_owner(Owner(child));

    // Built in place: no moved-from entry left to destroy.
    std::optional<OwnerEntry> removed = [key] {
        HeldRuntime runtime;
        std::optional<OwnerEntry> entry = runtime->owners.remove(key);
        if (entry) {
            entry->children.clear();
            entry->context.clear();
        }
        return entry;
    }();
    if (!removed) return;  // a child's cleanup disposed this owner already

    std::vector<CleanupCallback> node_cleanups;
    {
        HeldRuntime runtime;
        if (OwnerEntry* parent = runtime->owners.get(removed->parent)) swap_remove(parent->children, key);
        for (ReactiveKey node_key : removed->nodes) {
            NodeSlot* node = runtime->nodes.get(node_key);
            if (!node) continue;
            // Cleanups are only gathered here and run below with the runtime free: they are the
            // program's code, and an operation that takes the runtime would panic while it is
            // held.
            std::vector<CleanupCallback> cleanups = runtime->clear_sources(node_key);
            std::ranges::move(cleanups, std::back_inserter(node_cleanups));
            runtime->clear_subscribers(*node);
            runtime->remove_node(node_key);
        }
    }
    run_cleanups(node_cleanups);
    run_cleanups(removed->cleanups);
}

// A cleanup for an owner that is gone is dropped without running.
void on_cleanup(Owner owner, OnceFn<void()> cleanup) {
    HeldRuntime runtime;
    if (OwnerEntry* entry = runtime->owners.get(owner.key())) entry->cleanups.push_back(std::move(cleanup));
}

namespace detail {

// Cannot throw: when the runtime is held or not there, the current owner is left as it is.
void restore_current_owner(Owner owner) noexcept {
    if (ReactiveRuntime* runtime = runtime_if_free()) runtime->current_owner = owner.key();
}

void provide_context(Owner owner, std::type_index type, std::shared_ptr<void> value) {
    HeldRuntime runtime;
    OwnerEntry* entry = runtime->owners.get(owner.key());
    if (!entry) {
        value.reset();
        return;
    }
    // An owner holds one entry per type, so providing the same type again replaces the value.
    auto found = std::ranges::find(entry->context, type, &ContextEntry::type);
    if (found == entry->context.end()) {
        entry->context.push_back({type, std::move(value)});
    } else {
        found->value = std::move(value);
    }
}

// The nearest owner wins: the search climbs the parents until one has the type, and answers null
// once a parent key finds no entry.
std::shared_ptr<void> use_context(Owner owner, std::type_index type) {
    HeldRuntime runtime;
    for (const OwnerEntry* entry = runtime->owners.get(owner.key()); entry;
         entry = runtime->owners.get(entry->parent)) {
        auto found = std::ranges::find(entry->context, type, &ContextEntry::type);
        if (found != entry->context.end()) return found->value;
    }
    return nullptr;
}

} // namespace detail
} // namespace kuv
