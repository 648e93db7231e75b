// How the libraries above the kernel take part in the event pump without the
// kernel depending on them: the pump calls steps that those libraries
// register, never the libraries themselves.
//
// Each library registers once per process, from a registrar in the source
// file that holds its per-thread state, so a program that links the library
// has its steps and one that does not has nothing to run:
//
//   [[maybe_unused]] const bool registered = [] {
//       kuv::pump::route(kuv::EventKind::Action, &dispatch_action_event);
//       return true;
//   }();
//
// Registration happens while the program starts, before any thread pumps;
// the tables are only read afterwards, so they need no lock. The steps are
// plain functions: they act on the calling thread's state of their library.
#pragma once

#include <kuv/core/event.hpp>
#include <kuv/core/node_id.hpp>

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace kuv::pump {

// Takes an application event (one that is not for a node's handlers) and
// answers whether it handled it; an event no route takes goes to the node's
// handlers.
using EventRoute = bool (*)(std::optional<NodeId> target, const Event& event);

// One route per kind; a second registration for a kind panics.
void route(EventKind kind, EventRoute route);

// Where a step runs in each pass of the pump: before the pass is counted,
// right after it is counted, and after the pass's effect drain.
enum class PassPoint : std::uint8_t { BeforeCount, Counted, Drained };

// Steps at one point run in registration order, which follows static
// initialisation: steps sharing a point must not depend on each other.
void at_pass(PassPoint point, void (*step)());

// Turns a toolkit event into the one to post, or drops it (none). Set once.
using Translation = std::optional<Event> (*)(std::optional<NodeId> target, Event event);
void translate_with(Translation translation);

// The gesture recogniser the pump hands raw pointer input to.
struct Recogniser {
    using Routed = std::vector<std::pair<NodeId, Event>>;
    // A gesture-state event (`ev::Swipe`) for a node.
    void (*apply_state)(NodeId target, const ev::Swipe& state) = nullptr;
    // A click, press, pan or scroll of a node: the events to dispatch, in order.
    Routed (*route)(NodeId target, Event event) = nullptr;
    // A subtree was disabled: gestures in flight on disabled nodes end.
    void (*cancel_disabled)() = nullptr;
};

// Set once; without one raw input reaches the node's handlers unrecognised.
void recognise_with(const Recogniser& recogniser);

namespace detail {

// Read by the pump and the tree accessors.
EventRoute route_of(EventKind kind);
void run_pass_steps(PassPoint point);
Translation translation();
const Recogniser* recogniser();

} // namespace detail

} // namespace kuv::pump
