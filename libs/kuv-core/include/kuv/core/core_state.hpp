// The kernel's per-thread state: the installed UI tree, the event queue, the
// deferred callbacks, focus, the window being built, the input kind and the
// input shields. Every operation acts on the calling thread's record, created
// on first use and dropped when the thread ends; only the main thread creates
// one in practice. The libraries above the kernel keep records of their own.
#pragma once

#include <kuv/base/cleanup.hpp>
#include <kuv/base/once_fn.hpp>
#include <kuv/core/event.hpp>
#include <kuv/core/node_id.hpp>
#include <kuv/reactive/signal.hpp>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace kuv {

class NodeTree;

namespace detail {
// Takes ownership of a tree and installs it, dropping the previous one; resets
// nothing else (`install_tree` also resets what belonged to the old tree).
// Panics when the tree is in use.
void replace_tree(std::unique_ptr<NodeTree> tree);
} // namespace detail

// Whether a tree is installed; true while the tree is in use; false after the
// thread's state was destroyed.
bool tree_installed();

// Whether the tree is held by an operation right now.
bool tree_in_use();

// The node that last gained keyboard focus.
std::optional<NodeId> focused_node();

// Records a focus change reported by the toolkit: a gain stores the node, a
// loss clears it only when it names the stored node. Trees call it from
// `InputTree::set_focus_state`.
void note_focus_state(NodeId node, bool focused);

// The modifier keys held with the input being delivered, as the bits of
// `KeyEvent::modifiers` (shift 1, control 2, alt 4, primary 8): while
// synthetic input holds some, those; else the ones the toolkit reported with
// its latest pointer event. A tap's handler reads them to tell a Ctrl+click
// from a click.
std::uint8_t held_modifiers();

// The toolkit reports the modifiers of a pointer event before delivering it.
void note_pointer_modifiers(std::uint8_t modifiers);

// Synthetic input holds its modifiers from before its first event until it
// ends the hold by passing none.
void set_synthetic_modifiers(std::optional<std::uint8_t> modifiers);

// Makes the next tree access pump events.
void mark_events_pending();

// Runs the callback now (contained) when the tree is free, defers it to the
// next `run_deferred` while the tree is in use, drops it once the thread's
// state is gone.
void run_or_defer(OnceFn<void()> callback);

using ActionObserver = std::function<void(std::optional<NodeId> target, const Event& event)>;

// Called with every posted event before it is queued; null removes it.
void set_action_observer(std::shared_ptr<const ActionObserver> observer);

// The number of pump passes started on this thread.
std::uint64_t pump_pass();

// The root of the window whose content is being built.
std::optional<NodeId> current_window_root();

namespace detail {
std::optional<NodeId> exchange_window_root(std::optional<NodeId> root);
} // namespace detail

// Runs `work` with `root` as the current window root, restoring the previous
// one afterwards, also when `work` throws.
template <class F>
decltype(auto) with_window_scope(NodeId root, F&& work) {
    Cleanup restore = [saved = detail::exchange_window_root(root)] { detail::exchange_window_root(saved); };
    return std::forward<F>(work)();
}

// The kind of pointing device of the last pointer event, a signal owned by
// the root owner.
Signal<PointerDevice> input_kind();

namespace shield {

// Whether input is shielded; a tracked read.
bool is_active();

// Raising and lowering shields; each raise returns a token for its lowering.
std::uint64_t raise();
void lower(std::uint64_t token);

} // namespace shield

} // namespace kuv
