#include <kuv/base/any_value.hpp>
#include <kuv/base/thread_slot.hpp>
#include <kuv/core/app_config.hpp>
#include <kuv/core/core_state.hpp>
#include <kuv/core/tree_access.hpp>
#include <kuv/core/window_tree.hpp>
#include <kuv/window/status.hpp>

#include <utility>
#include <vector>

namespace kuv::status {
namespace {

constexpr std::string_view default_item_id = "app";

struct StatusState {
    StatusItemSpec item;
    StatusMode mode = StatusMode::Auto;
    bool shown = false;
    // Set by the first refresh, the mount's: from then on a change is shown
    // at once.
    bool launched = false;
};

constinit thread_local ThreadSlot<StatusState> t_status{
    "kuv: status item used during or after its thread's teardown"};

// The item as the desktop gets it: named after the application unless it
// names itself.
StatusItemSpec item_to_show(StatusItemSpec item) {
    if (item.id.empty()) item.id = default_item_id;
    if (item.title.empty()) {
        if (const auto config = windows::app_config()) item.title = config->display_name.value_or(config->title);
    }
    return item;
}

} // namespace

bool wanted() {
    const auto& status = t_status.get();
    switch (status.mode) {
    case StatusMode::On: return true;
    case StatusMode::Off: return false;
    case StatusMode::Auto: break;
    }
    return !status.item.menu.empty();
}

void refresh() {
    t_status.get().launched = true;
    t_status.get().shown = false;
    if (!wanted() || !tree_installed()) return;
    std::vector<StatusItemSpec> items{item_to_show(t_status.get().item)};
    const bool on_desktop = with_tree([&](WindowTree& tree) {
        tree.update_status_item(AnyValue::make<std::vector<StatusItemSpec>>(std::move(items)));
        return tree.set_status_item(true);
    });
    t_status.get().shown = on_desktop;
}

bool shown() { return t_status.get().shown; }

namespace {

// After launch a change reaches the desktop at once; an item no longer
// wanted is taken off it.
void show_change() {
    const StatusState& status = t_status.get();
    if (!status.launched) return;
    const bool was_shown = status.shown;
    refresh();
    if (was_shown && !wanted() && tree_installed()) with_tree([](WindowTree& tree) { tree.set_status_item(false); });
}

} // namespace

void set_mode(StatusMode mode) {
    t_status.get().mode = mode;
    show_change();
}

void set_item(StatusItemSpec item) {
    t_status.get().item = std::move(item);
    show_change();
}

} // namespace kuv::status
