// The framework state's record of the status item and of the cached canvas
// support of the installed tree.
#pragma once

#include <kuv/base/any_value.hpp>
#include <kuv/base/borrow_cell.hpp>
#include <kuv/core/status.hpp>

#include <array>
#include <cstdint>
#include <vector>

namespace kuv::detail {

struct StatusState {
    BorrowCell<std::vector<AnyValue>> menu{{}, "kuv: status menu already in use"};
    StatusMode mode = StatusMode::Auto;
    std::uint8_t shown = 2;  // 0 hidden, 1 shown, 2 nothing sent
};

struct CanvasCache {
    std::array<std::uint8_t, 3> flags{2, 2, 2};  // 2: not asked yet
};

} // namespace kuv::detail
