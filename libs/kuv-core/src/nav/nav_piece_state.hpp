// The navigation pieces' record inside the framework state.
#pragma once

#include <kuv/base/any_value.hpp>
#include <kuv/base/borrow_cell.hpp>
#include <kuv/core/nav_piece_state.hpp>
#include <kuv/reactive/owner.hpp>

#include <unordered_map>

namespace kuv::detail {

struct NavPieceState {
    BorrowCell<std::vector<NavScope>> scopes{{}, "kuv: navigation scopes already in use"};
    BorrowCell<std::vector<NavGate>> gates{{}, "kuv: navigation gates already in use"};
    std::uint64_t next_serial = 1;
    // Keyed values of the navigation pieces.
    std::unordered_map<std::uint64_t, AnyValue> keyed;
    std::optional<Owner> menu_owner;
};

} // namespace kuv::detail
