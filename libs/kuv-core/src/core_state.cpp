#include "core_state_private.hpp"
#include "pump_private.hpp"

#include <kuv/base/cleanup.hpp>
#include <kuv/base/panic.hpp>
#include <kuv/base/thread_slot.hpp>
#include <kuv/core/input_tree.hpp>
#include <kuv/core/tree_access.hpp>
#include <kuv/reactive/owner.hpp>

#include <algorithm>

namespace kuv {
namespace detail {
namespace {

constinit thread_local ThreadSlot<CoreState> t_core{
    "kuv: framework state accessed during or after its thread's teardown"};

} // namespace

CoreState& state() { return t_core.get(); }

CoreState* state_if_alive() { return t_core.if_alive(); }

std::optional<NodeId> exchange_window_root(std::optional<NodeId> root) {
    return std::exchange(state().window_root, root);
}

void replace_tree(std::unique_ptr<NodeTree> tree) {
    auto& core = state();
    if (core.tree_in_use) throw Panic("kuv: tree already in use");
    core.tree_in_use = true;
    Cleanup release = [&core] { core.tree_in_use = false; };
    // The old tree goes before the new one becomes visible; its teardown
    // sees the tree in use.
    core.tree.reset();
    core.tree = std::move(tree);
    // The keyboard was held by a node of the old tree; a node of the new
    // one may come to carry the same id.
    core.focused.reset();
}

} // namespace detail

using detail::state;

bool tree_installed() {
    auto* core = detail::state_if_alive();
    return core && (core->tree_in_use || core->tree != nullptr);
}

bool tree_in_use() {
    auto* core = detail::state_if_alive();
    return core && core->tree_in_use;
}

std::optional<NodeId> focused_node() { return state().focused; }

void note_focus_state(NodeId node, bool focused) {
    auto& core = state();
    if (focused) {
        core.focused = node;
    } else if (core.focused == node) {
        core.focused.reset();
    }
}

std::uint8_t held_modifiers() {
    const auto& core = state();
    return core.synthetic_modifiers.value_or(core.pointer_modifiers);
}

void note_pointer_modifiers(std::uint8_t modifiers) { state().pointer_modifiers = modifiers; }

void set_synthetic_modifiers(std::optional<std::uint8_t> modifiers) { state().synthetic_modifiers = modifiers; }

void mark_events_pending() { state().events_pending = true; }

void run_or_defer(OnceFn<void()> callback) {
    auto* core = detail::state_if_alive();
    if (!core) return;
    if (core->tree_in_use) {
        core->deferred.borrow()->push_back(std::move(callback));
        return;
    }
    detail::run_contained(std::move(callback));
}

void set_action_observer(std::shared_ptr<const ActionObserver> observer) {
    auto previous = std::exchange(*state().observer.borrow(), std::move(observer));
    // `previous` is dropped here, after the cell was released.
}

std::uint64_t pump_pass() { return state().pass_counter; }

std::optional<NodeId> current_window_root() { return state().window_root; }

namespace {

// What the toolkit assumes before its first pointer event; a mouse without a
// tree. Read without the pump: the signal may be created in the middle of a
// pass, and while the tree is held the mouse stands in.
PointerDevice initial_input_kind() {
    NodeTree* tree = detail::try_acquire_tree();
    if (!tree) return PointerDevice::Mouse;
    return detail::call_held(*tree, [](InputTree& input) { return input.primary_input_kind(); });
}

} // namespace

Signal<PointerDevice> input_kind() {
    auto& core = state();
    if (!core.input_kind) core.input_kind = create_signal(root_owner(), initial_input_kind());
    return *core.input_kind;
}

namespace shield {
namespace {
Trigger& trigger() {
    auto& core = state();
    if (!core.shield_trigger) {
        core.shield_trigger = with_owner(root_owner(), [] { return Trigger(); });
    }
    return *core.shield_trigger;
}
} // namespace

bool is_active() {
    trigger().track();
    return !state().shields.borrow()->empty();
}

std::uint64_t raise() {
    auto& core = state();
    const auto token = core.next_shield++;
    core.shields.borrow()->push_back(token);
    trigger().notify();
    return token;
}

void lower(std::uint64_t token) {
    {
        auto shields = state().shields.borrow();
        auto found = std::find(shields->begin(), shields->end(), token);
        if (found == shields->end()) return;
        shields->erase(found);
    }
    trigger().notify();
}

} // namespace shield

} // namespace kuv
