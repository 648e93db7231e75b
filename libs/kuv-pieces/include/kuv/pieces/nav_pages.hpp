// Building blocks the navigation pieces share: page nodes of a navigation
// stack, the gates that decide whether a page or host is enabled, and the
// hold count of a page.
#pragma once

#include <kuv/core/node_handler.hpp>
#include <kuv/core/node_id.hpp>
#include <kuv/nav/nav_piece_state.hpp>
#include <kuv/reactive/signal.hpp>
#include <kuv/spec/navigation_props.hpp>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace kuv {

// A page under the stack's "kuv.nav" node, measured as its first child; its
// events reach `on_event` only while the current owner lives.
NodeId create_nav_page(NodeId nav, NavPageProps props, NodeCallback on_event);
// A page sized by its column or view: a layout root that lays itself out at
// the size the toolkit reports for it.
NodeId create_sized_nav_page(NodeId nav, NavPageProps props);

// Whether a page or host may be used. An unset state is 255; a set state
// overrides the veto (0 allows), but never a false `allowed`.
struct GateSources {
    std::optional<Signal<bool>> allowed;
    std::optional<Signal<std::uint8_t>> state;
    std::optional<Signal<std::optional<NavGate>>> veto;  // a vetoing predicate answers true
};
// Reads its signals tracked, so an effect that asks follows them.
NavGate make_gate(GateSources sources);

// Inside a build scope with a toolbar scope, the predicate counts only
// while the scope answers true (and is not asked otherwise).
NavGate scoped_gate(NavGate predicate);

// Sent to a page while nested pieces hold it on top (true) and when the
// last lets go (false).
struct PageHold {
    bool held = false;
    friend bool operator==(const PageHold&, const PageHold&) = default;
};
enum class HoldChange : std::uint8_t { Raise, Lower };
// A lower at 0 stays 0; the page hears only of changes between held and free.
void adjust_hold(NodeId page, std::uint64_t& count, HoldChange change);
// The same count for a "kuv.nav" node's back step: the node hears `LockBack`
// only when the count crosses between zero and non-zero.
void adjust_back_lock(NodeId nav, std::uint64_t& count, HoldChange change);

} // namespace kuv
