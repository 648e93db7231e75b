/*
 * Turns the mounted toolbars into one item list per window and sends the toolkit only what
 * changed. For each window the active items are gathered, sorted by placement, stripped of
 * duplicate ids and given command ids that stay the same between rebuilds. The list is then
 * recorded as published and compared with the one last sent. Items that differ in structure are
 * removed and inserted, while the rest get small value updates. Requests that arrive during a
 * rebuild cause another pass instead of a nested one.
 */
#include "toolbar_state.hpp"

#include <kuv/base/cleanup.hpp>
#include <kuv/core/core_state.hpp>

#include <kuv/base/log.hpp>
#include <kuv/core/tree_ops.hpp>
#include <kuv/menu/menu_actions.hpp>
#include <kuv/menu/tree_ops.hpp>
#include <kuv/reactive/effect.hpp>
#include <kuv/reactive/tracking.hpp>

#include <algorithm>
#include <array>
#include <set>
#include <unordered_set>

#include <fmt/format.h>

namespace kuv::toolbar {
namespace {

using detail::toolbars;
using Items = std::vector<ToolbarItemSpec>;

// Indexed by the place's number.
std::uint8_t placement_rank(ToolbarPlace placement) {
    // Place 1 comes first with rank 0, place 0 third with rank 2; places 4 and 5 share the last
    // rank with unknown values.
    static constexpr std::array<std::uint8_t, 6> ranks{2, 0, 1, 3, 4, 4};
    const auto index = static_cast<std::size_t>(placement);
    return index < ranks.size() ? ranks[index] : 4;
}

std::vector<NodeId> windows_to_rebuild() {
    std::vector<NodeId> windows;
    for (const auto& [id, mounted] : *toolbars().mounted.borrow()) windows.push_back(mounted.window);
    // A window whose last toolbar was unmounted appears only here; rebuilding it with an empty
    // list is what removes its old items.
    for (const auto& bar : *toolbars().published.borrow()) windows.push_back(bar.window);
    std::sort(windows.begin(), windows.end(), [](NodeId a, NodeId b) { return a.packed() < b.packed(); });
    windows.erase(std::unique(windows.begin(), windows.end()), windows.end());
    return windows;
}

Items active_items(NodeId window) {
    Items items;
    auto mounted = toolbars().mounted.borrow();
    for (const auto& [id, toolbar] : *mounted) {
        if (toolbar.window != window) continue;
        // Read untracked, so a rebuild started inside an effect does not subscribe that effect to
        // the gate's signals.
        if (toolbar.gate && !untracked([&] { return (*toolbar.gate)(); })) continue;
        items.insert(items.end(), toolbar.items.begin(), toolbar.items.end());
    }
    return items;
}

// Gives an action its window-stable command id and remembers the alias.
std::uint64_t bind_command(NodeId window, const std::string& path, std::uint64_t action,
                           std::set<std::uint64_t>& noted) {
    const auto command = command_for(window, path);
    menu::set_alias(command, action);
    noted.insert(command);
    return command;
}

void bind_menu_commands(NodeId window, const std::string& parent, MenuModel& entries, std::set<std::uint64_t>& noted) {
    for (std::size_t i = 0; i < entries.size(); ++i) {
        // The path is made of positions, with separators counted: "share/0/2" is the third entry
        // of the submenu that comes first in item "share". A rebuilt menu therefore gets the same
        // command ids at the same positions.
        const auto path = fmt::format("{}/{}", parent, i);
        if (auto* item = entries[i].item()) {
            if (item->action != 0) item->action = bind_command(window, path, item->action, noted);
        } else if (auto* submenu = entries[i].submenu()) {
            bind_menu_commands(window, path, submenu->entries, noted);
        }
    }
}

// Replaces handler ids in `items` with command ids, so later steps see only the latter. A new
// handler behind an unchanged item then alters the alias and not the item.
std::set<std::uint64_t> bind_commands(NodeId window, Items& items) {
    std::set<std::uint64_t> noted;
    for (auto& item : items) {
        if (item.action != 0) item.action = bind_command(window, item.id, item.action, noted);
        if (auto* menu = std::get_if<toolbar_kind::Menu>(&item.kind)) bind_menu_commands(window, item.id, menu->entries, noted);
    }
    return noted;
}

void drop_stale_aliases(NodeId window, const std::set<std::uint64_t>& noted) {
    std::vector<std::uint64_t> stale;
    for (const auto& [path, command] : *toolbars().command_ids.borrow()) {
        // Only the alias goes. The command id stays reserved for its path, so an item that comes
        // back is given the same one.
        if (path.first == window.packed() && !noted.contains(command)) stale.push_back(command);
    }
    menu::remove_aliases(stale);
}

void publish_bar(NodeId window, const Items& items) {
    auto bars = toolbars().published.borrow();
    auto found = std::find_if(bars->begin(), bars->end(), [&](const auto& bar) { return bar.window == window; });
    if (found != bars->end()) {
        found->items = items;
    } else {
        bars->push_back({window, items});
    }
}

// Neutralises the fields that `value_changes` can update in place. The two must agree: a field
// blanked here but not reported there would change without reaching the toolkit.
ToolbarItemSpec blanked(ToolbarItemSpec item) {
    item.title.clear();
    item.tooltip.reset();
    item.enabled = true;
    if (auto* toggle = std::get_if<toolbar_kind::Toggle>(&item.kind)) toggle->on = false;
    if (auto* search = std::get_if<toolbar_kind::SearchField>(&item.kind)) *search = {};
    if (auto* segmented = std::get_if<toolbar_kind::Segmented>(&item.kind)) segmented->selected = 0;
    return item;
}

bool same_structure(const ToolbarItemSpec& a, const ToolbarItemSpec& b) { return blanked(a) == blanked(b); }

// New positions of the longest run of structurally equal items whose old
// positions strictly increase (patience sorting; the last item reaching a
// length wins).
std::vector<std::size_t> stable_items(const std::vector<std::pair<bool, std::size_t>>& matches) {
    // Entry k is the item that ends a run of length k + 1 with the smallest old position seen so
    // far, so the old positions of the tails increase and can be binary searched.
    std::vector<std::size_t> tails;  // new positions
    std::vector<std::size_t> previous(matches.size(), SIZE_MAX);
    for (std::size_t i = 0; i < matches.size(); ++i) {
        if (!matches[i].first) continue;
        const auto old = matches[i].second;
        auto at = std::lower_bound(tails.begin(), tails.end(), old,
                                   [&](std::size_t tail, std::size_t value) { return matches[tail].second < value; });
        // Links to the tail of the next shorter run now, as that tail may be replaced later.
        if (at != tails.begin()) previous[i] = *(at - 1);
        if (at == tails.end()) {
            tails.push_back(i);
        } else {
            *at = i;
        }
    }
    std::vector<std::size_t> run;
    for (auto i = tails.empty() ? SIZE_MAX : tails.back(); i != SIZE_MAX; i = previous[i]) run.push_back(i);
    std::reverse(run.begin(), run.end());
    return run;
}

// Both items must have passed `same_structure`; this guarantees the same kind, which the
// `std::get` calls on `before` rely on.
void value_changes(const ToolbarItemSpec& now, const ToolbarItemSpec& before, std::vector<ToolbarItemChange>& changes) {
    auto add = [&](auto change) { changes.push_back({now.id, std::move(change)}); };
    if (const auto* toggle = std::get_if<toolbar_kind::Toggle>(&now.kind)) {
        if (toggle->on != std::get<toolbar_kind::Toggle>(before.kind).on) add(toolbar_change::Flag{toggle->on});
    } else if (const auto* search = std::get_if<toolbar_kind::SearchField>(&now.kind)) {
        const auto& old = std::get<toolbar_kind::SearchField>(before.kind);
        if (search->text != old.text) add(toolbar_change::Text{search->text});
        if (search->suggestions != old.suggestions) add(toolbar_change::Options{search->suggestions});
        if (search->placeholder != old.placeholder) add(toolbar_change::Placeholder{search->placeholder});
    } else if (const auto* segmented = std::get_if<toolbar_kind::Segmented>(&now.kind)) {
        if (segmented->selected != std::get<toolbar_kind::Segmented>(before.kind).selected)
            add(toolbar_change::Selection{segmented->selected});
    }
    if (now.title != before.title || now.tooltip != before.tooltip) add(toolbar_change::Title{now.title, now.tooltip});
    if (now.enabled != before.enabled) add(toolbar_change::Enabled{now.enabled});
}

void send_differences(NodeId window, const Items& items) {
    Items old;
    {
        auto sent = toolbars().sent.borrow();
        if (auto found = sent->find(window.packed()); found != sent->end()) old = found->second;
    }
    std::vector<std::pair<bool, std::size_t>> matches;
    for (const auto& item : items) {
        auto found = std::find_if(old.begin(), old.end(), [&](const auto& o) { return o.id == item.id; });
        if (found == old.end()) {
            // The position is only a filler, since unmatched entries are skipped by their flag.
            matches.emplace_back(false, old.size());
        } else {
            matches.emplace_back(same_structure(item, *found), static_cast<std::size_t>(found - old.begin()));
        }
    }
    const auto stable = stable_items(matches);
    std::vector<bool> kept_old(old.size(), false), kept_new(items.size(), false);
    for (const auto i : stable) {
        kept_new[i] = true;
        kept_old[matches[i].second] = true;
    }
    std::vector<ToolbarOp> operations;
    // Removals come first, then insertions in ascending order, so each index is the item's final
    // position when the operations are applied in sequence. Going from A, B, C to C, A, B gives:
    // remove C, insert C at 0.
    for (std::size_t j = 0; j < old.size(); ++j) {
        if (!kept_old[j]) operations.emplace_back(ToolbarRemove{old[j].id});
    }
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (!kept_new[i]) operations.emplace_back(ToolbarInsert{i, items[i]});
    }
    std::vector<ToolbarItemChange> changes;
    for (const auto i : stable) value_changes(items[i], old[matches[i].second], changes);

    if (!operations.empty()) {
        // On failure the sent list stays as it was, so the next rebuild works out the same
        // differences again.
        if (!tree::pack_header_items(window, std::move(operations))) return;
    } else if (changes.empty()) {
        return;
    }
    // Sent after the structural operations, and only for items that stayed in place; inserted ones
    // already carry their current values.
    for (auto& change : changes) (void)tree::set_toolbar(window, std::move(change));
    (*toolbars().sent.borrow())[window.packed()] = items;
}

void rebuild_window(NodeId window) {
    Items items = active_items(window);
    // A stable sort keeps items of equal rank in the order they were gathered.
    std::stable_sort(items.begin(), items.end(), [](const auto& a, const auto& b) {
        return placement_rank(a.placement) < placement_rank(b.placement);
    });
    // Must follow the sort, so that the first in bar order survives, and precede binding, because
    // command ids are keyed by item id.
    warn_duplicate_toolbar_ids(items);
    const auto noted = bind_commands(window, items);
    drop_stale_aliases(window, noted);
    publish_bar(window, items);
    send_differences(window, items);
}

} // namespace

// Removes the later duplicates from `items` as well as logging them.
void warn_duplicate_toolbar_ids(std::vector<ToolbarItemSpec>& items) {
    std::unordered_set<std::string> seen;
    std::erase_if(items, [&](const ToolbarItemSpec& item) {
        if (seen.insert(item.id).second) return false;
        log::warn("kuv_core::toolbar",
                  "toolbar item id {} appears twice in one window's bar; only the first is shown (docs/toolbars.md: "
                  "ids are unique within a bar)",
                  item.id);
        return true;
    });
}

// The same window and path always give the same id until the window is forgotten. Ids come from
// the counter shared with menu handlers, so the two kinds do not collide.
std::uint64_t command_for(NodeId window, const std::string& path) {
    detail::ItemPath key{window.packed(), path};
    {
        auto ids = toolbars().command_ids.borrow();
        if (auto found = ids->find(key); found != ids->end()) return found->second;
    }
    const auto command = menu::draw_action_id();
    toolbars().command_ids.borrow()->emplace(std::move(key), command);
    return command;
}

void rebuild() {
    auto& registry = toolbars();
    // A gate or toolkit call may ask for a rebuild while one is running; the flag makes the outer
    // loop go round once more.
    if (registry.rebuild_running) {
        registry.rebuild_again = true;
        return;
    }
    registry.rebuild_running = true;
    Cleanup finish = [&registry] {
        registry.rebuild_running = false;
        registry.rebuild_again = false;
    };
    do {
        registry.rebuild_again = false;
        // Cleared before the pass, so that a request made during it counts as new.
        registry.rebuild_pending = false;
        for (const auto window : windows_to_rebuild()) rebuild_window(window);
    } while (registry.rebuild_again);
}

// True tells the caller to rebuild at once; false means the rebuild is queued for the end of the
// running turn.
bool schedule_rebuild() {
    if (!turn_is_running()) return true;
    defer_to_turn_end([] { rebuild(); });
    return false;
}

std::vector<ToolbarItemSpec> published_items() {
    std::vector<ToolbarItemSpec> items;
    for (const auto& bar : *toolbars().published.borrow()) items.insert(items.end(), bar.items.begin(), bar.items.end());
    return items;
}

} // namespace kuv::toolbar
