/*
 * Records which toolbars are mounted, for which window, and in which scope code is currently
 * running. Mounting, unmounting or replacing items edits the per-thread registry, releases
 * handlers nobody names any more, and requests a rebuild. Requests within one turn collapse into a
 * single rebuild at its end; outside a turn the rebuild runs immediately. Because that can happen
 * before the call returns, borrows of the registry are closed before a rebuild is requested.
 */
#include "toolbar_state.hpp"

#include <kuv/base/thread_slot.hpp>
#include <kuv/core/core_state.hpp>
#include <kuv/core/pump_hooks.hpp>
#include <kuv/core/tree_ops.hpp>
#include <kuv/menu/menu_actions.hpp>

#include <set>

namespace kuv {
namespace detail {
namespace {

constinit thread_local ThreadSlot<ToolbarRegistry> t_toolbars{
    "kuv: toolbars used during or after their thread's teardown"};

bool take_item_value(std::optional<NodeId>, const Event& event) {
    const auto* item = event.get<ev::ToolbarItem>();
    set_toolbar_item_value(item->item, item->value);
    return true;
}

// Value-carrying items report through the pump.
[[maybe_unused]] const bool toolbar_route_registered = [] {
    pump::route(EventKind::ToolbarItem, &take_item_value);
    return true;
}();

} // namespace

ToolbarRegistry& toolbars() { return t_toolbars.get(); }

} // namespace detail

using detail::toolbars;

namespace toolbar {
namespace {

// Drops the handlers of removed items that no mounted item names any more.
void release_handlers(const std::vector<ToolbarItemSpec>& removed) {
    std::set<std::uint64_t> still_used;
    for (const auto& [id, mounted] : *toolbars().mounted.borrow()) {
        for (const auto& item : mounted.items) still_used.insert(item.action);
    }
    for (const auto& item : removed) {
        const auto handler = item.action;
        if (handler == 0 || still_used.contains(handler)) continue;
        // Lives outside the inner block, so the handler is destroyed once the map is free again.
        std::shared_ptr<const ToolbarHandler> dropped;
        {
            auto handlers = toolbars().handlers.borrow();
            if (auto found = handlers->find(handler); found != handlers->end()) {
                dropped = std::move(found->second);
                handlers->erase(found);
            }
        }
        // Buttons and menus have their action registered in the menu handler table, so it has to
        // be removed there too.
        const bool menu_action = std::holds_alternative<toolbar_kind::Button>(item.kind) ||
                                 std::holds_alternative<toolbar_kind::Menu>(item.kind);
        if (menu_action) menu::remove_handler(handler);
    }
}

} // namespace

void push_scope(NodeId node, std::uint8_t flags, NodeId window, std::shared_ptr<void> toolbar_scope) {
    toolbars().scopes.borrow()->push_back({node, window, std::move(toolbar_scope), flags});
}

void pop_scope() {
    std::optional<detail::ScopeEntry> removed;  // released after the stack
    auto scopes = toolbars().scopes.borrow();
    // Popping an empty stack does nothing.
    if (scopes->empty()) return;
    removed = std::move(scopes->back());
    scopes->pop_back();
}

NodeId current_window_root() {
    // The qualification matters: an unqualified call would find this function and recurse.
    if (auto root = kuv::current_window_root()) return *root;
    return tree::main_window();
}

std::uint64_t mount(ToolbarKey key, std::vector<ToolbarItemSpec> items, ToolbarGate gate) {
    auto& registry = toolbars();
    const auto id = registry.next_toolbar++;
    // The window is fixed at mount time from the innermost scope, or from the current window root
    // if there is none.
    const NodeId window = scope::current_node();
    registry.mounted.borrow()->emplace(id, detail::MountedToolbar{std::move(items), window, id, std::move(gate), key});
    request_rebuild();
    return id;
}

void unmount(std::uint64_t toolbar) {
    // Moving the entry out lets its gate and items be destroyed after the borrow ends. An unknown
    // id is ignored.
    std::optional<detail::MountedToolbar> removed;
    {
        auto mounted = toolbars().mounted.borrow();
        auto found = mounted->find(toolbar);
        if (found == mounted->end()) return;
        removed = std::move(found->second);
        mounted->erase(found);
    }
    release_handlers(removed->items);
    removed->gate.reset();
    request_rebuild();
}

// Pairs titles with items by position and leaves surplus entries on either side alone. A missing
// tooltip clears the old one.
void set_titles(std::uint64_t toolbar, const std::vector<std::pair<std::string, std::optional<std::string>>>& titles) {
    std::vector<ToolbarItemSpec> items;
    {
        auto mounted = toolbars().mounted.borrow();
        auto found = mounted->find(toolbar);
        if (found == mounted->end()) return;
        items = found->second.items;
    }
    for (std::size_t i = 0; i < std::min(items.size(), titles.size()); ++i) {
        items[i].title = titles[i].first;
        items[i].tooltip = titles[i].second;
    }
    // The action ids are unchanged, so the swap in there releases no handlers.
    set_window_toolbar(toolbar, std::move(items));
}

// Requests no rebuild, since the window's records are dropped altogether. Its published bar has to
// go as well, or later rebuilds would keep visiting the window.
void forget_window(NodeId window) {
    std::vector<ToolbarItemSpec> removed;
    {
        auto mounted = toolbars().mounted.borrow();
        for (auto it = mounted->begin(); it != mounted->end();) {
            if (it->second.window != window) {
                ++it;
                continue;
            }
            for (auto& item : it->second.items) removed.push_back(std::move(item));
            it = mounted->erase(it);
        }
    }
    release_handlers(removed);
    auto& registry = toolbars();
    std::erase_if(*registry.published.borrow(), [&](const auto& bar) { return bar.window == window; });
    registry.sent.borrow()->erase(window.packed());
    std::vector<std::uint64_t> commands;
    {
        auto ids = registry.command_ids.borrow();
        for (auto it = ids->begin(); it != ids->end();) {
            if (it->first.first == window.packed()) {
                commands.push_back(it->second);
                it = ids->erase(it);
            } else {
                ++it;
            }
        }
    }
    // The command ids were collected first because erasing their entries loses the only link from
    // window to alias.
    menu::remove_aliases(commands);
}

void request_rebuild() {
    auto& registry = toolbars();
    // The flag keeps a turn to one rebuild: `rebuild` clears it as it starts.
    if (std::exchange(registry.rebuild_pending, true)) return;
    if (schedule_rebuild()) rebuild();
}

} // namespace toolbar

void set_window_toolbar(std::uint64_t toolbar, std::vector<ToolbarItemSpec> items) {
    {
        auto mounted = toolbars().mounted.borrow();
        auto found = mounted->find(toolbar);
        if (found == mounted->end()) return;
        // After the swap `items` holds the old list, and handlers used by both lists survive
        // because the new one is already mounted.
        std::swap(found->second.items, items);
    }
    toolbar::release_handlers(items);
    toolbar::request_rebuild();
}

namespace scope {

// Returns the innermost scope's window, not the node it was pushed with; `current_key` gives that
// node.
NodeId current_node() {
    {
        auto scopes = toolbars().scopes.borrow();
        if (!scopes->empty()) return scopes->back().window;
    }
    return toolbar::current_window_root();
}

ToolbarKey current_key() {
    {
        auto scopes = toolbars().scopes.borrow();
        // The flag tells a scope's node from the window root used when no scope is open.
        if (!scopes->empty()) return {true, scopes->back().node};
    }
    return {false, toolbar::current_window_root()};
}

std::shared_ptr<void> current_toolbar_scope() {
    auto scopes = toolbars().scopes.borrow();
    return scopes->empty() ? nullptr : scopes->back().toolbar_scope;
}

std::uint8_t current_flags() {
    auto scopes = toolbars().scopes.borrow();
    return scopes->empty() ? 0 : scopes->back().flags;
}

// The copy shares ownership of the toolbar scope, so it remains usable after the original entry is
// popped.
std::optional<CapturedScope> capture() {
    auto scopes = toolbars().scopes.borrow();
    if (scopes->empty()) return std::nullopt;
    const detail::ScopeEntry& innermost = scopes->back();
    return CapturedScope{innermost.node, innermost.window, innermost.toolbar_scope, innermost.flags};
}

} // namespace scope

} // namespace kuv
