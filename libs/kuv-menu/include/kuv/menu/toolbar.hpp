// Window toolbars. Pieces mount ordered item lists in the per-thread toolbar
// registry; one rebuild per reactive turn merges the lists of each window,
// gives every action a command id that stays stable across rebuilds, and
// sends the native header bar only the differences.
//
// Command ids are keyed by the window and the item's path (a menu button's
// entries are "<id>/<i>/<j>") and stand for the items' handler ids as
// aliases of the action handlers (kuv/menu/menu_actions.hpp). A rebuild asked
// for during a reactive turn waits for the turn's end, so a turn causes one
// rebuild. The differences are the longest run of structurally equal items
// whose old positions increase (the patience method), removals then
// insertions, then value changes.
//
//   auto id = kuv::toolbar::mount(kuv::scope::current_key(), items);
//   ...
//   kuv::toolbar::unmount(id);
#pragma once

#include <kuv/core/node_id.hpp>
#include <kuv/core/toolbar_value.hpp>
#include <kuv/menu/menu.hpp>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace kuv {

struct ToolbarIconName {
    std::string name;
    friend bool operator==(const ToolbarIconName&, const ToolbarIconName&) = default;
};
using ToolbarIcon = std::variant<std::monostate, IconSymbol, ToolbarIconName>;

struct SegmentOption {
    std::string title;
    ToolbarIcon icon;
    friend bool operator==(const SegmentOption&, const SegmentOption&) = default;
};

namespace toolbar_kind {
struct Button { friend bool operator==(const Button&, const Button&) = default; };
struct Toggle {
    bool on = false;
    friend bool operator==(const Toggle&, const Toggle&) = default;
};
struct Menu {
    MenuModel entries;
    friend bool operator==(const Menu&, const Menu&) = default;
};
struct SearchField {
    std::string text;
    std::string placeholder;
    std::vector<std::string> suggestions;
    friend bool operator==(const SearchField&, const SearchField&) = default;
};
struct Segmented {
    std::vector<SegmentOption> options;
    std::uint64_t selected = 0;
    friend bool operator==(const Segmented&, const Segmented&) = default;
};
struct Label { friend bool operator==(const Label&, const Label&) = default; };
struct Separator { friend bool operator==(const Separator&, const Separator&) = default; };
} // namespace toolbar_kind

using ToolbarItemKind = std::variant<toolbar_kind::Button, toolbar_kind::Toggle, toolbar_kind::Menu,
                                     toolbar_kind::SearchField, toolbar_kind::Segmented, toolbar_kind::Label,
                                     toolbar_kind::Separator>;

struct ToolbarItemChange;

// Where an item sits in a window's bar: the start group or the end group,
// and its order in the merged list of the window's toolbars. Items of one
// place keep their mount order. The numbers are those the item record holds.
enum class ToolbarPlace : std::uint8_t {
    End = 0,         // the end group, before `AfterEnd`: the default
    Start = 1,       // the start group, first (the sidebar toggle)
    AfterStart = 2,  // the start group, after `Start`
    AfterEnd = 3,    // the end group, after `End`
    Last = 4,        // the end group, last (the search field)
    AlsoLast = 5,    // ordered as `Last`, the two in mount order
};

// Whether items of this place go to the start group of the bar.
constexpr bool at_bar_start(ToolbarPlace place) {
    return place == ToolbarPlace::Start || place == ToolbarPlace::AfterStart;
}

struct ToolbarItemSpec {
    std::string id;  // unique within a window's bar
    std::string title;
    std::optional<std::string> tooltip;
    ToolbarIcon icon;
    ToolbarItemKind kind;
    std::uint64_t action = 0;  // handler id when mounted, command id when published; 0 none
    bool enabled = true;
    ToolbarPlace placement = ToolbarPlace::End;
    friend bool operator==(const ToolbarItemSpec&, const ToolbarItemSpec&) = default;

    // Applies the change to the first item with its id when it fits the
    // item's kind; whether it applied.
    static bool apply_change(const ToolbarItemChange& change, std::vector<ToolbarItemSpec>& items);
    // Applies the change to this item when it fits the item's kind, whatever
    // the change's id; whether it applied.
    bool apply(const ToolbarItemChange& change);
    // Inserts at `index`, or at the end when the index is past it.
    static void insert_at(std::vector<ToolbarItemSpec>& items, std::size_t index, ToolbarItemSpec item);
    // Removes and returns the first item with the id; none when no item has it.
    static std::optional<ToolbarItemSpec> remove_by_id(std::vector<ToolbarItemSpec>& items, std::string_view id);
};

namespace toolbar_change {
struct Focus { friend bool operator==(const Focus&, const Focus&) = default; };
struct Text {
    std::string text;
    friend bool operator==(const Text&, const Text&) = default;
};
struct Flag {
    bool on = false;
    friend bool operator==(const Flag&, const Flag&) = default;
};
struct Selection {
    std::uint64_t index = 0;
    friend bool operator==(const Selection&, const Selection&) = default;
};
struct Enabled {
    bool enabled = true;
    friend bool operator==(const Enabled&, const Enabled&) = default;
};
struct Options {
    std::vector<std::string> suggestions;
    friend bool operator==(const Options&, const Options&) = default;
};
struct Title {
    std::string title;
    std::optional<std::string> tooltip;
    friend bool operator==(const Title&, const Title&) = default;
};
struct Placeholder {
    std::string text;
    friend bool operator==(const Placeholder&, const Placeholder&) = default;
};
} // namespace toolbar_change

struct ToolbarItemChange {
    std::string id;
    std::variant<toolbar_change::Focus, toolbar_change::Text, toolbar_change::Flag, toolbar_change::Selection,
                 toolbar_change::Enabled, toolbar_change::Options, toolbar_change::Title,
                 toolbar_change::Placeholder>
        change;
    friend bool operator==(const ToolbarItemChange&, const ToolbarItemChange&) = default;
};

// One structural step for the native bar.
struct ToolbarRemove {
    std::string id;
    friend bool operator==(const ToolbarRemove&, const ToolbarRemove&) = default;
};
struct ToolbarInsert {
    std::size_t position = 0;
    ToolbarItemSpec item;
    friend bool operator==(const ToolbarInsert&, const ToolbarInsert&) = default;
};
using ToolbarOp = std::variant<ToolbarRemove, ToolbarInsert>;

using ToolbarHandler = std::function<void(const ToolbarValue&)>;

// Who mounted a toolbar: a build scope's node, or the window root itself.
struct ToolbarKey {
    bool scoped = false;
    NodeId node;
    friend bool operator==(const ToolbarKey&, const ToolbarKey&) = default;
};

using ToolbarGate = std::shared_ptr<const std::function<bool()>>;

struct PublishedItem {
    NodeId window;
    std::string id;
};

namespace toolbar {

// Build scopes: toolbars mounted inside belong to the scope's node and show
// in the window that was current when the scope was entered.
void push_scope(NodeId node, std::uint8_t flags, NodeId window, std::shared_ptr<void> toolbar_scope);
void pop_scope();

std::uint64_t mount(ToolbarKey key, std::vector<ToolbarItemSpec> items, ToolbarGate gate = nullptr);
void unmount(std::uint64_t toolbar);
void set_titles(std::uint64_t toolbar, const std::vector<std::pair<std::string, std::optional<std::string>>>& titles);
// Removes a closing window's toolbars, bar and command ids without a rebuild.
void forget_window(NodeId window);
// After something a gate reads has changed.
void request_rebuild();
void rebuild();
// Inside a reactive turn (a batch or a drain), queues one `rebuild` for the
// turn's end and answers false; otherwise queues nothing and answers true:
// the caller rebuilds at once. Every call queues one more rebuild.
bool schedule_rebuild();
// Keeps the first item of each id; warns for each dropped one.
void warn_duplicate_toolbar_ids(std::vector<ToolbarItemSpec>& items);
// The window-stable command id of an item path ("search", "menu/2/0").
std::uint64_t command_for(NodeId window, const std::string& path);

// The window root being built, else the tree's main window.
NodeId current_window_root();

// Copies of every published bar's items, bar after bar.
std::vector<ToolbarItemSpec> published_items();

// Value-carrying items report to handlers registered here; ids come from the
// counter shared with menu handlers.
std::uint64_t register_handler(ToolbarHandler handler);
// The handler id behind a command id, or the id itself.
std::uint64_t command_id(std::uint64_t action);
// None for 0: items without an action carry 0, and a toolkit value for it
// must not be recorded into them.
std::optional<PublishedItem> find_item(std::uint64_t command);
// Shows a typed text in the native item first, then records it.
void input_text(std::uint64_t command, const ToolbarValue& value);
// Focuses the window's "kuv::search" item; whether it has one.
bool focus_search(NodeId window);

} // namespace toolbar

// Replaces a mounted toolbar's items; dropped for an unknown id.
void set_window_toolbar(std::uint64_t toolbar, std::vector<ToolbarItemSpec> items);
// Records a value the native bar reports and calls the item's handler.
void set_toolbar_item_value(std::uint64_t command, const ToolbarValue& value);
// Changes a shown item without a rebuild.
void update_toolbar_item(ToolbarKey key, const ToolbarItemChange& change);

namespace scope {
NodeId current_node();
ToolbarKey current_key();
std::shared_ptr<void> current_toolbar_scope();
std::uint8_t current_flags();

// The innermost build scope, taken so that content built later goes into
// it too (`toolbar::push_scope` with its values enters it again).
struct CapturedScope {
    NodeId node;
    NodeId window;
    std::shared_ptr<void> toolbar_scope;
    std::uint8_t flags = 0;
};
// None outside every build scope.
std::optional<CapturedScope> capture();
} // namespace scope

} // namespace kuv
