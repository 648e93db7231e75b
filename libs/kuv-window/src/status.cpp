#include <kuv/base/borrow_cell.hpp>
#include <kuv/base/thread_slot.hpp>
#include <kuv/core/core_state.hpp>
#include <kuv/core/tree_access.hpp>
#include <kuv/core/window_tree.hpp>
#include <kuv/window/status.hpp>

namespace kuv::status {
namespace {

struct StatusState {
    BorrowCell<std::vector<AnyValue>> menu{{}, "kuv: status menu already in use"};
    StatusMode mode = StatusMode::Auto;
};

constinit thread_local ThreadSlot<StatusState> t_status{
    "kuv: status item used during or after its thread's teardown"};

} // namespace

bool wanted() {
    auto& status = t_status.get();
    switch (status.mode) {
    case StatusMode::On: return true;
    case StatusMode::Off: return false;
    case StatusMode::Auto: break;
    }
    return !status.menu.borrow()->empty();
}

void refresh() {
    if (!wanted()) return;
    if (tree_installed()) with_tree([](WindowTree& tree) { tree.set_status_item(true); });
}

void set_mode(StatusMode mode) { t_status.get().mode = mode; }

void set_menu(std::vector<AnyValue> entries) {
    std::vector<AnyValue> replaced;
    auto menu = t_status.get().menu.borrow();
    replaced = std::exchange(*menu, std::move(entries));
}

} // namespace kuv::status
