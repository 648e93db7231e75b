// The navigation library's per-thread record: hosts and back handlers,
// pending segments, the published route and its observer, the last answer
// given to the tree about system back, and the navigation-state store.
#pragma once

#include <kuv/base/borrow_cell.hpp>
#include <kuv/nav/nav.hpp>
#include <kuv/nav/nav_store.hpp>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace kuv::detail {

using NavEntry = std::pair<std::uint64_t, std::shared_ptr<const NavHost>>;
using NavEntries = std::vector<NavEntry>;

struct NavRegistry {
    BorrowCell<NavEntries> hosts{{}, "kuv: navigation hosts already in use"};
    BorrowCell<NavEntries> back_handlers{{}, "kuv: back handlers already in use"};
    std::uint64_t next_id = 1;
    BorrowCell<std::vector<std::string>> pending{{}, "kuv: pending segments already in use"};
    BorrowCell<std::string> last_published{{}, "kuv: published route already in use"};
    BorrowCell<std::shared_ptr<const RouteObserver>> observer{{}, "kuv: route observer already in use"};
    bool reported_back = false;
    BorrowCell<std::shared_ptr<NavStateStore>> store{{}, "kuv: navigation-state store already in use"};
};

// The calling thread's record, created on first use; panics after teardown.
NavRegistry& nav_registry();

} // namespace kuv::detail
