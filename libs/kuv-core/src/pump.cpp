/*
 * Queues UI events and runs them through passes until the queue stays empty. An incoming event is
 * translated, shown to the observer and queued; a flush then routes it to a dialog, a lifecycle
 * phase, a registered route or the handlers of a node, and drains effects afterwards. Events
 * posted while the tree is in use wait for the epilogue, which also runs deferred callbacks. A
 * failure in a pass is logged and contained, so it does not reach the caller.
 */
#include "core_state_private.hpp"
#include "pump_private.hpp"

#include <kuv/base/cleanup.hpp>
#include <kuv/base/log.hpp>
#include <kuv/base/panic.hpp>
#include <kuv/core/gesture_kind.hpp>
#include <kuv/core/input_tree.hpp>
#include <kuv/core/lifecycle.hpp>
#include <kuv/core/present.hpp>
#include <kuv/core/pump.hpp>
#include <kuv/core/pump_hooks.hpp>
#include <kuv/core/tree_access.hpp>
#include <kuv/core/tree_ops.hpp>
#include <kuv/core/window_tree.hpp>
#include <kuv/reactive/effect.hpp>
#include <kuv/reactive/runtime.hpp>

namespace kuv {
namespace detail {

std::string panic_message(std::exception_ptr failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& error) {
        return error.what();
    } catch (...) {
        return "unknown panic";
    }
}

void run_contained(OnceFn<void()> callback) noexcept {
    try {
        // The function is noexcept, so an exception that got past this block would end the
        // program.
        std::move(callback)();
    } catch (...) {
        log::warn("kuv_core",
                  "a posted main-thread task panicked and was contained — the app continues, but reactive/UI state "
                  "may be inconsistent until the next interaction. Cause: {}",
                  panic_message(std::current_exception()));
        reset_transient_state();
    }
}

} // namespace detail

namespace {

using detail::CoreState;

std::optional<UiEvent> take_front(CoreState& core) {
    auto queue = core.queue.borrow();
    if (queue->empty()) return std::nullopt;
    // The event is moved out and the borrow ends on return, so its handler can post to the queue.
    UiEvent front = std::move(queue->front());
    queue->pop_front();
    return front;
}

bool is_focus_gain_elsewhere(const UiEvent& queued, std::optional<NodeId> lost) {
    const auto* focus = queued.event.get<ev::FocusChanged>();
    // A gain for the node that lost focus does not count, as it is a later return of focus and
    // keeps its place in the queue.
    return focus && focus->focused && queued.target != lost;
}

std::optional<UiEvent> take_focus_gain_elsewhere(CoreState& core, std::optional<NodeId> lost) {
    auto queue = core.queue.borrow();
    for (auto it = queue->begin(); it != queue->end(); ++it) {
        if (!is_focus_gain_elsewhere(*it, lost)) continue;
        UiEvent found = std::move(*it);
        // Removed from the queue so that it is not handled a second time in its old place.
        queue->erase(it);
        return found;
    }
    return std::nullopt;
}

// Interaction kinds that a disabled node does not receive: releases and
// leaves still arrive, so nothing stays pressed or hovered.
bool is_filtered_input(const Event& event) {
    switch (event.kind()) {
    case EventKind::Clicked: case EventKind::Tap: case EventKind::LinkActivated: case EventKind::LongPress:
    case EventKind::DoubleTap: case EventKind::Pointer: case EventKind::ContextMenuRequested: case EventKind::Pan:
    case EventKind::Pinch: case EventKind::Rotate: case EventKind::Scroll: case EventKind::KeyInput:
        return true;
    case EventKind::Press:
        // Only the press itself is held back from a disabled node; the release passes.
        return event.get<ev::Press>()->down == ev::PressState::Pressed;
    case EventKind::Hover:
        // Entering and moving are held back, leaving is not.
        return event.get<ev::Hover>()->phase != ev::HoverPhase::Left;
    default:
        return false;
    }
}

// Raw input the gesture recogniser turns into gestures.
bool is_gesture_input(const Event& event) {
    switch (event.kind()) {
    case EventKind::Tap: case EventKind::Press: case EventKind::Pan: case EventKind::Scroll:
        return true;
    default:
        return false;
    }
}

void tell_focus(std::optional<NodeId> target, bool focused) {
    if (!target) return;
    with_tree([&](InputTree& tree) { tree.set_focus_state(*target, focused); });
}

void handle_focus_change(std::optional<NodeId> target, const Event& event) {
    tell_focus(target, event.get<ev::FocusChanged>()->focused);
}

void node_event(CoreState& core, std::optional<NodeId> target, Event event) {
    const auto* recogniser = pump::detail::recogniser();
    if (const auto* focus = event.get<ev::FocusChanged>()) {
        // A node gaining focus is told before the node that lost it.
        if (!focus->focused) {
            // With a loss for A followed in the queue by a gain for B, B's state and handlers come
            // first, then A's. Events between the two keep their order.
            if (auto gain = take_focus_gain_elsewhere(core, target)) {
                handle_focus_change(gain->target, gain->event);
                dispatch_event(gain->target, gain->event);
            }
        }
        handle_focus_change(target, event);
    } else if (const auto* gesture_state = event.get<ev::Swipe>()) {
        // Swipe events only update the recogniser and are not dispatched to handlers.
        if (target && recogniser) recogniser->apply_state(*target, *gesture_state);
        return;
    } else if (const auto* pointer = event.get<ev::PointerKind>()) {
        // A change of pointer kind sets a signal and goes no further; interested code reacts
        // through effects.
        input_kind().set(pointer->kind);
        return;
    }
    // Checked before gesture routing, so a disabled node's raw input does not reach the recogniser
    // either.
    if (target && is_filtered_input(event) &&
        with_tree([&](InputTree& tree) { return tree.is_disabled(*target); })) {
        return;
    }
    if (target && recogniser && is_gesture_input(event)) {
        // The recogniser may turn one raw event into several events for different nodes, or into
        // none; the raw event itself is not dispatched here.
        for (auto& [node, routed] : recogniser->route(*target, std::move(event))) dispatch_event(node, routed);
        return;
    }
    dispatch_event(target, event);
}

void handle_event(CoreState& core, UiEvent queued) {
    const Event& event = queued.event;
    if (const auto* answer = event.get<ev::DialogAnswered>()) {
        present::respond(answer->request, answer->result);
    } else if (const auto* phase = event.get<ev::Lifecycle>()) {
        // Phase codes that are not recognised are ignored.
        if (const auto known = phase_from_code(phase->phase)) lifecycle(*known);
    } else if (const auto route = pump::detail::route_of(event.kind());
               !route || !route(queued.target, event)) {
        // Reached when the kind has no route or its route returned false; a route returning true
        // has consumed the event.
        node_event(core, queued.target, std::move(queued.event));
    }
}

void run_passes(CoreState& core) {
    // Handlers and effects may post events. Their nested flush returns at once, so this loop picks
    // the events up in another full pass.
    for (;;) {
        pump::detail::run_pass_steps(pump::PassPoint::BeforeCount);
        ++core.pass_counter;
        pump::detail::run_pass_steps(pump::PassPoint::Counted);
        while (auto queued = take_front(core)) handle_event(core, std::move(*queued));
        // Effects run once the queue is empty, so they see the outcome of the whole batch of
        // events rather than of each one.
        drain_effects();
        pump::detail::run_pass_steps(pump::PassPoint::Drained);
        if (core.queue.borrow()->empty()) return;
    }
}

void contain_handler_failure(CoreState& core, std::exception_ptr failure) {
    log::warn("kuv_core::tree",
              "a native event handler panicked and was contained — the app continues, but reactive/UI state may be "
              "inconsistent until the next interaction. Cause: {}",
              detail::panic_message(failure));
    // The remaining events are swapped out, so they are destroyed with the queue released. They
    // are discarded, not retried.
    std::deque<UiEvent> dropped;
    std::swap(dropped, *core.queue.borrow());
    core.events_pending = false;
    reset_transient_state();
}

} // namespace

void event_sink(std::optional<NodeId> target, Event event) {
    const auto translation = pump::detail::translation();
    if (!translation) {
        post_event(target, std::move(event));
    } else if (auto kept = translation(target, std::move(event))) {
        post_event(target, std::move(*kept));
    }
}

void post_event(std::optional<NodeId> target, Event event) {
    auto& core = detail::state();
    // The pointer is copied out, so the observer may be replaced while it runs. It sees the event
    // before it is queued, and so before a handler can act on it.
    std::shared_ptr<const ActionObserver> observer = *core.observer.borrow();
    if (observer) (*observer)(target, event);
    core.queue.borrow()->push_back(UiEvent{target, std::move(event)});
    // Let go before the flush, so a replaced observer is not kept alive by the handlers' run.
    observer.reset();
    if (core.tree_in_use) {
        // Handlers need the tree, so the flush waits for the epilogue that follows its use.
        core.events_pending = true;
        return;
    }
    flush_events();
}

void flush_events() {
    auto& core = detail::state();
    // A nested call leaves its events to the pass that is already running.
    if (core.flushing) return;
    core.flushing = true;
    // Clears the flag on each way out; a flag left set would stop later flushes.
    Cleanup clear = [&core] { core.flushing = false; };
    try {
        run_passes(core);
    } catch (...) {
        contain_handler_failure(core, std::current_exception());
    }
}

void run_deferred() {
    auto& core = detail::state();
    // A nested call (a deferred callback using the tree) leaves what it
    // would run to this loop, so callbacks run in deferral order.
    if (core.running_deferred) return;
    core.running_deferred = true;
    Cleanup clear = [&core] { core.running_deferred = false; };
    for (;;) {
        std::vector<OnceFn<void()>> taken;
        // Callbacks deferred during this round go into the emptied list and run in the next one,
        // so the borrow is not held while they run.
        std::swap(taken, *core.deferred.borrow());
        if (taken.empty()) return;
        for (auto& callback : taken) detail::run_contained(std::move(callback));
    }
}

void dispatch_event(std::optional<NodeId> target, const Event& event) {
    // An event without a target goes to the main window.
    NodeId node = target ? *target : with_tree([](WindowTree& tree) { return tree.main_window(); });
    if (const auto gesture = gesture_kind_of(event)) {
        const auto handler = with_tree([&](InputTree& tree) { return tree.gesture_target(node, *gesture); });
        // A gesture moves to the node the tree names as its target; without one it stays where it
        // was.
        if (handler) node = *handler;
    }
    // The list is collected before the first handler runs, and with the tree released, so handlers
    // may use the tree.
    auto handlers = with_tree([&](NodeTree& tree) { return tree.event_handlers(node); });
    if (event.is(EventKind::FocusChanged) || event.is(EventKind::KeyInput)) {
        // Focus and key events also reach the wrappers' handlers, after the node's own.
        for (auto& [wrapper, handler] : tree::handler_chain(node)) handlers.push_back(std::move(handler));
    }
    if (handlers.empty()) return;
    // One batch spans all the handlers, so their signal writes are handled together.
    batch([&] {
        for (const auto& handler : handlers) (*handler)(event);
    });
}

void pump_epilogue() {
    auto& core = detail::state();
    // The flag is cleared before the flush, so events that come to wait during it are noted anew.
    // Events go first, and deferred callbacks then see their effects.
    if (std::exchange(core.events_pending, false)) flush_events();
    run_deferred();
}

} // namespace kuv
