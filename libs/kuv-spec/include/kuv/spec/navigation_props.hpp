// The props and updates of the arranging kinds: navigation hosts and their
// pages, the navigation menu, resizable splits and inspectors with their
// panes. Pieces create the nodes with these props and send the updates with
// `tree::send` (they belong to the closed `BuiltinUpdate` set); a renderer
// recognises props by their exact type, and props of any other type give
// the kind's defaults.
//
//   tree::create_node("kuv.nav", AnyValue::make<NavProps>(NavProps{.style = NavStyle::stack}));
//   tree::send(nav, nav_command::Pop{});
//   tree::send(page, NavPageTitle{"Groceries"});
#pragma once

#include <kuv/spec/color.hpp>
#include <kuv/spec/menu_model.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace kuv {

struct NavStyle final {
    // Sidebar, content column and detail side by side.
    static constexpr std::uint8_t split = 0;
    // One page at a time, pushed and popped.
    static constexpr std::uint8_t stack = 1;
    // Pages switched by a row of buttons; every style above is this one.
    static constexpr std::uint8_t switcher = 2;
};

// With tabs, a host of any style shows its pages as closable, movable tabs;
// the first child sits above the tab bar.
struct NavTabs {
    bool new_tab_button = false;
    // The button's tooltip and accessible label.
    std::string new_tab_label;
};

// A sidebar search's values when its node was made.
struct NavSearchValues {
    std::string query;
    std::string prompt;
    // Where the field went: the window's toolbar, or inline in the sidebar.
    bool in_toolbar = false;
    // The count the field may show, when the search has one.
    std::optional<std::uint64_t> number;
    std::vector<std::string> suggestions;
};

struct NavProps {
    std::uint8_t style = NavStyle::split;
    std::optional<NavTabs> tabs;
    // The content column between sidebar and detail, when given and shown.
    std::optional<double> list_column_width;
    bool list_column_shown = false;
    // The sidebar's width until the user drags it; none: the host's own.
    std::optional<double> sidebar_width;
    // The sidebar's title when its node was made.
    std::string title;
    std::optional<NavSearchValues> search;
    // The presentation follows the window (no style was asked for).
    bool automatic = false;
    // The sidebar has its show-and-hide toolbar item.
    bool toggle = false;
};

// A page's new title, for a title that follows its text.
struct NavPageTitle {
    std::string title;
    friend bool operator==(const NavPageTitle&, const NavPageTitle&) = default;
};

// Which column of a split navigation host a page goes to.
enum class NavPane : std::uint8_t { Sidebar = 0, Content = 1, Detail = 2 };

struct NavPageProps {
    std::string title;
    // A gated item has the page's key.
    bool declared = false;
    std::uint8_t style = 2;
    NavPane pane = NavPane::Detail;
    friend bool operator==(const NavPageProps&, const NavPageProps&) = default;
};

// What navigation pieces ask of their "kuv.nav" node. A renderer acts on the
// commands its host style knows and ignores the rest.
namespace nav_command {
// A page was pushed in a push mode; announces its title.
struct PagePushed {
    std::string title;
    bool declared = false;
    friend bool operator==(const PagePushed&, const PagePushed&) = default;
};
// The top page goes (stack hosts).
struct Pop {
    friend bool operator==(const Pop&, const Pop&) = default;
};
struct SetTitle {
    std::optional<std::string> title;
    friend bool operator==(const SetTitle&, const SetTitle&) = default;
};
// The top page cannot be left by the user's back request (stack hosts).
struct LockBack {
    bool locked = false;
    friend bool operator==(const LockBack&, const LockBack&) = default;
};
// Announces the sidebar's new presentation mode.
struct SetPresentation {
    std::uint8_t mode = 0;
    friend bool operator==(const SetPresentation&, const SetPresentation&) = default;
};
// The page of the item at the index becomes the shown one (switcher and tab
// hosts); the host's first child is not an item's page.
struct SelectPage {
    std::uint64_t index = 0;
    friend bool operator==(const SelectPage&, const SelectPage&) = default;
};
struct OrderPages {
    std::vector<std::uint64_t> order;
    friend bool operator==(const OrderPages&, const OrderPages&) = default;
};
// Shows or hides the content column between sidebar and detail (split hosts).
struct ShowContentList {
    bool shown = false;
    friend bool operator==(const ShowContentList&, const ShowContentList&) = default;
};
// The content list covers the row list as a page.
struct Cover {
    bool shown = false;
    friend bool operator==(const Cover&, const Cover&) = default;
};
// Tab hosts: the identifier and title of each tab page, in page order. A
// page takes the title of the first occurrence of its identifier.
struct TabTitles {
    std::vector<std::string> identifiers;
    std::vector<std::string> titles;
    friend bool operator==(const TabTitles&, const TabTitles&) = default;
};
} // namespace nav_command
using NavCommand = std::variant<nav_command::PagePushed, nav_command::Pop, nav_command::LockBack,
                                nav_command::SetPresentation, nav_command::SelectPage, nav_command::OrderPages,
                                nav_command::ShowContentList, nav_command::Cover, nav_command::SetTitle,
                                nav_command::TabTitles>;

struct NavMenuItem {
    std::string title;
    std::optional<std::string> icon;
    std::optional<std::string> badge;
    std::optional<std::string> trailing_icon;
    // A section title shown above the row.
    std::optional<std::string> header;
    std::optional<Color> tint;           // of the leading icon
    std::optional<Color> trailing_tint;  // of the trailing icon
    // The row's context menu; empty for none.
    MenuModel menu;
    friend bool operator==(const NavMenuItem&, const NavMenuItem&) = default;
};

// Asked before a dragged row lands: from and to are row indices; false keeps
// the row where it is.
using NavMenuMoveGuard = std::function<bool(std::uint32_t from, std::uint32_t to)>;

// A row's progress: a fraction from 0 to 1 when present is set.
struct NavProgressEntry {
    std::uint64_t position = 0;  // of the item
    bool present = false;
    double fraction = 0;

    friend bool operator==(const NavProgressEntry& a, const NavProgressEntry& b) {
        return a.position == b.position && a.present == b.present && (!a.present || a.fraction == b.fraction);
    }
};

// Which rows a drag may take, one element per item; empty when the menu
// carries no drag rules. Sorted items move between sections only, as their
// section keeps its own order.
struct NavMenuDragFlags {
    std::vector<bool> movable;
    std::vector<bool> sorted;
    friend bool operator==(const NavMenuDragFlags&, const NavMenuDragFlags&) = default;
};

struct NavMenuProps {
    std::vector<NavMenuItem> items;
    std::optional<std::uint32_t> selected;
    // Rows can be dragged only with a guard.
    std::shared_ptr<const NavMenuMoveGuard> move_guard;
    NavMenuDragFlags drag;
    std::vector<NavProgressEntry> progress;
};

namespace nav_menu_update {
// The new rows; `changed` names the rows that differ, empty for a rebuild.
struct Items {
    std::vector<NavMenuItem> items;
    std::vector<std::uint32_t> changed;
    std::optional<std::uint32_t> selected;
    NavMenuDragFlags drag;
};
struct Select {
    std::optional<std::uint32_t> index;
};
// Replaces every row's progress; rows left out show none.
struct Progress {
    std::vector<NavProgressEntry> entries;
};
} // namespace nav_menu_update
using NavMenuUpdate = std::variant<nav_menu_update::Items, nav_menu_update::Select, nav_menu_update::Progress>;

// The menu's toggle as it stands once a toggle request was handled.
struct NavMenuToggled {
    bool on = false;
    friend bool operator==(const NavMenuToggled&, const NavMenuToggled&) = default;
};

enum class SplitOrientation : std::uint8_t { Horizontal = 0, Vertical = 1 };

// The share of the first pane a split holds for a given one: within 0..1,
// and 0 for a share that is not a number.
inline double held_split_fraction(double fraction) { return std::isnan(fraction) ? 0.0 : std::clamp(fraction, 0.0, 1.0); }

struct SplitProps {
    // Share of the first pane.
    double fraction = 0.5;
    double minimum_pane = 80;
    SplitOrientation orientation = SplitOrientation::Horizontal;
};

// Where a pane goes: first, second, or by its place among the panes.
enum class PaneSide : std::uint8_t { First = 0, Second = 1, ByPosition = 2 };

struct SplitPaneProps {
    PaneSide side = PaneSide::First;
};

namespace split_update {
struct Fraction {
    double fraction = 0.5;
};
struct Orientation {
    SplitOrientation orientation = SplitOrientation::Horizontal;
    double minimum_pane = 80;
};
} // namespace split_update
using SplitUpdate = std::variant<split_update::Fraction, split_update::Orientation>;

struct InspectorProps {
    double width = 280;
    bool shown = false;
    // The inspector sits before the content.
    bool leading = false;
};

// First is the content, second the inspector.
struct InspectorPaneProps {
    PaneSide side = PaneSide::First;
};

namespace inspector_update {
struct Shown {
    bool shown = false;
};
} // namespace inspector_update
using InspectorUpdate = std::variant<inspector_update::Shown>;

} // namespace kuv
