#include <kuv/base/borrow_cell.hpp>
#include <kuv/base/thread_slot.hpp>
#include <kuv/nav/nav_piece_state.hpp>
#include <kuv/reactive/owner.hpp>

#include <map>
#include <optional>
#include <vector>

namespace kuv {
namespace {

struct NavPieceState {
    BorrowCell<std::vector<NavScope>> scopes{{}, "kuv: navigation scopes already in use"};
    BorrowCell<std::vector<NavGate>> gates{{}, "kuv: navigation gates already in use"};
    std::uint64_t next_serial = 1;
    // Depth to the number of living owners that marked it.
    std::map<std::size_t, std::size_t> depth_uses;
};

constinit thread_local ThreadSlot<NavPieceState> t_pieces{
    "kuv: framework state accessed during or after its thread's teardown"};

// The record; what was handed in is released by the caller's unwinding when
// the thread's state is gone.
NavPieceState& pieces() { return t_pieces.get(); }

} // namespace

namespace nav_scopes {

void push(NavScope scope) { pieces().scopes.borrow()->push_back(std::move(scope)); }

void pop() {
    std::optional<NavScope> removed;  // released after the stack
    auto scopes = pieces().scopes.borrow();
    if (scopes->empty()) return;
    removed = std::move(scopes->back());
    scopes->pop_back();
}

std::size_t depth() { return pieces().scopes.borrow()->size(); }

std::optional<NavScope> innermost() {
    auto scopes = pieces().scopes.borrow();
    if (scopes->empty()) return std::nullopt;
    return scopes->back();
}

} // namespace nav_scopes

namespace nav_watchers {

void register_gate(NavGate gate) { pieces().gates.borrow()->push_back(std::move(gate)); }

void pop() {
    NavGate removed;
    auto gates = pieces().gates.borrow();
    if (gates->empty()) return;
    removed = std::move(gates->back());
    gates->pop_back();
}

std::vector<NavGate> snapshot() { return *pieces().gates.borrow(); }

} // namespace nav_watchers

std::uint64_t next_nav_serial() { return pieces().next_serial++; }

namespace nav {

void mark_depth() {
    const std::size_t depth = nav_scopes::depth();
    ++pieces().depth_uses[depth];
    on_cleanup(current_owner(), [depth] {
        // An owner disposed at the thread's end finds no record left.
        NavPieceState* state = t_pieces.if_alive();
        if (!state) return;
        const auto found = state->depth_uses.find(depth);
        if (found == state->depth_uses.end()) return;
        if (--found->second == 0) state->depth_uses.erase(found);
    });
}

std::size_t depth_uses(std::size_t depth) {
    const auto& uses = pieces().depth_uses;
    const auto found = uses.find(depth);
    return found == uses.end() ? 0 : found->second;
}

} // namespace nav

} // namespace kuv
