/*
 * Carries item changes and typed values between the native toolbar, the per-thread record and the
 * application's handlers. A value from the platform enters through input_text or
 * set_toolbar_item_value, is matched to a published item by its command, is written into the
 * mounted, published and sent lists and then goes to the handler. A change from the application
 * enters through update_toolbar_item, which updates the lists and asks the tree to show it. The
 * borrows taken here end before a handler runs.
 */
#include "toolbar_state.hpp"

#include <kuv/core/tree_ops.hpp>
#include <kuv/menu/menu_actions.hpp>
#include <kuv/menu/tree_ops.hpp>
#include <kuv/reactive/signal.hpp>

#include <algorithm>

namespace kuv {
namespace {

using detail::toolbars;

// Sets a value of the item's kind; false when the item is of another kind.
template <class Kind, class Set>
bool set_kind_value(ToolbarItemSpec& item, Set&& set) {
    auto* kind = std::get_if<Kind>(&item.kind);
    if (kind) set(*kind);
    return kind != nullptr;
}

// Applies one change to one item and reports whether the two fit. A refused change leaves the item
// as it was.
bool apply_to(const ToolbarItemChange& change, ToolbarItemSpec& item) {
    using namespace toolbar_change;
    using toolbar_kind::SearchField;
    return std::visit(
        [&](const auto& value) -> bool {
            using Change = std::decay_t<decltype(value)>;
            // Focus is not stored in the item, so the answer only tells whether this kind can take
            // it.
            if constexpr (std::is_same_v<Change, Focus>) {
                return std::holds_alternative<SearchField>(item.kind);
            } else if constexpr (std::is_same_v<Change, Text>) {
                return set_kind_value<SearchField>(item, [&](SearchField& search) { search.text = value.text; });
            } else if constexpr (std::is_same_v<Change, Options>) {
                return set_kind_value<SearchField>(item, [&](SearchField& search) { search.suggestions = value.suggestions; });
            } else if constexpr (std::is_same_v<Change, Placeholder>) {
                return set_kind_value<SearchField>(item, [&](SearchField& search) { search.placeholder = value.text; });
            } else if constexpr (std::is_same_v<Change, Flag>) {
                return set_kind_value<toolbar_kind::Toggle>(item, [&](toolbar_kind::Toggle& toggle) { toggle.on = value.on; });
            } else if constexpr (std::is_same_v<Change, Selection>) {
                auto* segmented = std::get_if<toolbar_kind::Segmented>(&item.kind);
                // The index must lie below the option count: with three options 2 is stored, while
                // 3 is refused and the old selection stays.
                if (!segmented || value.index >= segmented->options.size()) return false;
                segmented->selected = value.index;
                return true;
            } else if constexpr (std::is_same_v<Change, Enabled>) {
                item.enabled = value.enabled;
                return true;
            } else {
                // The one alternative left is the title. The tooltip is overwritten with it, so an
                // absent tooltip clears the old one.
                item.title = value.title;
                item.tooltip = value.tooltip;
                return true;
            }
        },
        change.change);
}

// Gives the change that records a value in the lists. Other values, such as a submit, have no item
// state to record and give nullopt.
std::optional<ToolbarItemChange> recorded_change(const std::string& id, const ToolbarValue& value) {
    if (const auto* text = std::get_if<toolbar_value::Text>(&value)) return ToolbarItemChange{id, toolbar_change::Text{text->text}};
    if (const auto* flag = std::get_if<toolbar_value::Flag>(&value)) return ToolbarItemChange{id, toolbar_change::Flag{flag->on}};
    if (const auto* selection = std::get_if<toolbar_value::Selection>(&value))
        return ToolbarItemChange{id, toolbar_change::Selection{selection->index}};
    return std::nullopt;
}

void apply_to_published(NodeId window, const ToolbarItemChange& change) {
    auto bars = toolbars().published.borrow();
    for (auto& bar : *bars) {
        if (bar.window == window) ToolbarItemSpec::apply_change(change, bar.items);
    }
}

// Looks the window up without creating an entry, so a window that was sent nothing stays unknown.
void apply_to_sent(NodeId window, const ToolbarItemChange& change) {
    auto sent = toolbars().sent.borrow();
    if (auto found = sent->find(window.packed()); found != sent->end()) ToolbarItemSpec::apply_change(change, found->second);
}

} // namespace

// Tries only the first item with the id. If the change does not fit that one, a later item with
// the same id is not tried.
bool ToolbarItemSpec::apply_change(const ToolbarItemChange& change, std::vector<ToolbarItemSpec>& items) {
    auto found = std::find_if(items.begin(), items.end(), [&](const auto& item) { return item.id == change.id; });
    return found != items.end() && apply_to(change, *found);
}

bool ToolbarItemSpec::apply(const ToolbarItemChange& change) { return apply_to(change, *this); }

// An index past the end appends: 99 in a list of three becomes 3.
void ToolbarItemSpec::insert_at(std::vector<ToolbarItemSpec>& items, std::size_t index, ToolbarItemSpec item) {
    items.insert(items.begin() + static_cast<std::ptrdiff_t>(std::min(index, items.size())), std::move(item));
}

std::optional<ToolbarItemSpec> ToolbarItemSpec::remove_by_id(std::vector<ToolbarItemSpec>& items, std::string_view id) {
    auto found = std::find_if(items.begin(), items.end(), [&](const auto& item) { return item.id == id; });
    if (found == items.end()) return std::nullopt;
    // The item has to be moved out first, because erase destroys the element and invalidates the
    // iterator.
    ToolbarItemSpec removed = std::move(*found);
    items.erase(found);
    return removed;
}

namespace toolbar {

// Draws from the same counter as menu handlers, so an id can be told apart from a menu action by
// its number alone.
std::uint64_t register_handler(ToolbarHandler handler) {
    const auto id = menu::draw_action_id();
    toolbars().handlers.borrow()->insert_or_assign(id, std::make_shared<const ToolbarHandler>(std::move(handler)));
    return id;
}

std::uint64_t command_id(std::uint64_t action) { return menu::resolve_alias(action); }

// Compares only the items' own actions; commands of entries inside a menu button are not searched.
std::optional<PublishedItem> find_item(std::uint64_t command) {
    // Items without an action carry 0; it must not name them.
    if (command == 0) return std::nullopt;
    for (const auto& bar : *toolbars().published.borrow()) {
        for (const auto& item : bar.items) {
            if (item.action == command) return PublishedItem{bar.window, item.id};
        }
    }
    return std::nullopt;
}

// Typed text goes to the tree first and to the handler last, so the native field already shows it
// when the handler runs.
void input_text(std::uint64_t command, const ToolbarValue& value) {
    if (const auto* text = std::get_if<toolbar_value::Text>(&value)) {
        if (auto found = find_item(command)) {
            ToolbarItemChange change{found->id, toolbar_change::Text{text->text}};
            if (tree::set_toolbar(found->window, change))
                apply_to_sent(found->window, change);
        }
    }
    // Also runs for other kinds of values and for commands without a published item.
    set_toolbar_item_value(command, value);
}

bool focus_search(NodeId window) {
    bool has_search = false;
    for (const auto& bar : *toolbars().published.borrow()) {
        if (bar.window != window) continue;
        has_search = std::any_of(bar.items.begin(), bar.items.end(), [](const auto& item) { return item.id == "kuv::search"; });
    }
    if (!has_search) return false;
    (void)tree::set_toolbar(window, ToolbarItemChange{"kuv::search", toolbar_change::Focus{}});
    // Tells that the window's bar has a search item, not that the tree accepted the focus.
    return true;
}

} // namespace toolbar

// Records the value before calling the handler, so a handler that reads the published bar sees the
// new state.
void set_toolbar_item_value(std::uint64_t command, const ToolbarValue& value) {
    if (auto found = toolbar::find_item(command)) {
        if (auto change = recorded_change(found->id, value)) {
            for (auto& [id, mounted] : *toolbars().mounted.borrow()) {
                if (mounted.window == found->window) ToolbarItemSpec::apply_change(*change, mounted.items);
            }
            apply_to_published(found->window, *change);
            apply_to_sent(found->window, *change);
        }
    }
    const auto handler_id = toolbar::command_id(command);
    std::shared_ptr<const ToolbarHandler> handler;
    {
        // The shared pointer keeps the handler alive after the borrow ends with this block. The
        // handler may therefore register or drop handlers, itself included, while it runs.
        auto handlers = toolbars().handlers.borrow();
        if (auto found = handlers->find(handler_id); found != handlers->end()) handler = found->second;
    }
    if (handler) batch([&] { (*handler)(value); });
}

void update_toolbar_item(ToolbarKey key, const ToolbarItemChange& change) {
    std::optional<NodeId> window;
    for (auto& [id, mounted] : *toolbars().mounted.borrow()) {
        if (mounted.key != key) continue;
        ToolbarItemSpec::apply_change(change, mounted.items);
        window = mounted.window;
    }
    // No mounted toolbar has this key, so there is no window to update.
    if (!window) return;
    apply_to_published(*window, change);
    // The sent list follows only an accepted change, because it stands for what the native bar was
    // given.
    if (tree::set_toolbar(*window, change)) apply_to_sent(*window, change);
}

} // namespace kuv
