// The menu library's per-thread record: action handlers by id with the
// shared id counter and the aliases of toolbar commands, the standard
// commands, and the published application menu.
#pragma once

#include <kuv/base/borrow_cell.hpp>
#include <kuv/menu/menu.hpp>
#include <kuv/menu/menu_actions.hpp>

#include <array>
#include <memory>
#include <unordered_map>
#include <vector>

namespace kuv::detail {

struct MenuState {
    BorrowCell<std::unordered_map<std::uint64_t, std::shared_ptr<const menu::ActionHandler>>> handlers{
        {}, "kuv: menu record already in use"};
    std::uint64_t next_id = 1;
    // Command ids the toolkit shows, each standing for a handler id.
    BorrowCell<std::unordered_map<std::uint64_t, std::uint64_t>> aliases{{}, "kuv: toolbar aliases already in use"};
    BorrowCell<MenuModel> published{{}, "kuv: published menu already in use"};
    BorrowCell<std::vector<std::uint64_t>> published_actions{{}, "kuv: published menu actions already in use"};
    std::array<std::uint64_t, menu::standard_command_count> standard_commands{};
};

// The calling thread's record, created on first use; panics after teardown.
MenuState& menu_state();
// Null once the thread's record is torn down.
MenuState* menu_state_if_alive();

} // namespace kuv::detail
