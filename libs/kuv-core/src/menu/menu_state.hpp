// The menu record inside the framework state.
#pragma once

#include <kuv/base/borrow_cell.hpp>
#include <kuv/core/menu.hpp>
#include <kuv/core/menu_actions.hpp>

#include <array>
#include <string>
#include <utility>
#include <memory>
#include <unordered_map>
#include <vector>

namespace kuv::detail {

struct MenuState {
    // Shared pointers let a caller keep a handler running after the borrow has ended or its entry
    // was erased. Destroy a removed handler outside the borrow, since its captures may use the map
    // again.
    BorrowCell<std::unordered_map<std::uint64_t, std::shared_ptr<const menu::ActionHandler>>> handlers{
        {}, "kuv: menu record already in use"};
    std::uint64_t next_id = 1;
    BorrowCell<MenuModel> published{{}, "kuv: published menu already in use"};
    BorrowCell<std::vector<std::uint64_t>> published_actions{{}, "kuv: published menu actions already in use"};
    BorrowCell<MenuModel> launcher_entries{{}, "kuv: launcher entries already in use"};
    bool launcher_menu_sent = false;
    // Indexed by the command's enum value. Slots start at zero, which no handler has, as ids start
    // at 1.
    std::array<std::uint64_t, menu::standard_command_count> standard_commands{};
    // Launcher shortcut URLs with their action ids, in first-seen order.
    BorrowCell<std::vector<std::pair<std::string, std::uint64_t>>> url_commands{{}, "kuv: URL commands already in use"};
};

} // namespace kuv::detail
