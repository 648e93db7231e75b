// The kernel's per-thread record: the installed tree and whether it is in
// use, the event queue and the pump's flags, the deferred callbacks, the
// action observer, focus, the window being built, the input kind and the
// input shields. The libraries above the kernel keep their own records.
// Members that other code may reach while they are being changed sit in
// borrow cells: a re-entrant use panics instead of corrupting them.
#pragma once

#include <kuv/base/borrow_cell.hpp>
#include <kuv/base/once_fn.hpp>
#include <kuv/core/core_state.hpp>
#include <kuv/core/event.hpp>
#include <kuv/core/node_tree.hpp>
#include <kuv/reactive/signal.hpp>
#include <kuv/reactive/trigger.hpp>

#include <deque>
#include <memory>
#include <optional>
#include <vector>

namespace kuv::detail {

struct CoreState {
    std::unique_ptr<NodeTree> tree;
    bool tree_in_use = false;

    BorrowCell<std::deque<UiEvent>> queue{{}, "kuv: event queue already in use"};
    BorrowCell<std::vector<OnceFn<void()>>> deferred{{}, "kuv: deferred callbacks already in use"};
    BorrowCell<std::shared_ptr<const ActionObserver>> observer{{}, "kuv: action observer already in use"};
    bool events_pending = false;
    bool flushing = false;
    bool running_deferred = false;
    std::uint64_t pass_counter = 0;

    std::optional<NodeId> focused;
    std::uint8_t pointer_modifiers = 0;
    std::optional<std::uint8_t> synthetic_modifiers;
    std::optional<NodeId> window_root;
    std::optional<Signal<PointerDevice>> input_kind;
    BorrowCell<std::vector<std::uint64_t>> shields{{}, "kuv: input shield already in use"};
    std::uint64_t next_shield = 1;
    std::optional<Trigger> shield_trigger;
};

// The calling thread's record, created on first use; panics after teardown.
CoreState& state();

// The record, or null once the thread's state was destroyed.
CoreState* state_if_alive();

} // namespace kuv::detail
