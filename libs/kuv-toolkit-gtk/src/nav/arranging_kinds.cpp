/*
 * Creates the widgets of navigation hosts, pages, covers, splits and inspectors, and passes child
 * placement and updates on to the `Arrangement` found for an outer widget. Creating a page or pane
 * records its node and role in the thread's state; `arrange_child` later hands the widget to its
 * host and notes the pair in a per-thread table. Title changes and teardown use that table to find
 * the host from the child. Calls on a widget without an arrangement have no effect there and
 * return false or nothing.
 */
#include "arranging_kinds.hpp"

#include "arrangement.hpp"
#include "covers.hpp"
#include "nav_hosts.hpp"
#include "nav_menu.hpp"
#include "splits.hpp"

#include "../lib/per_thread.hpp"
#include "../lib/toolkit_state.hpp"

#include <kuv/spec/navigation_props.hpp>
#include <kuv/spec/piece_kind.hpp>

#include <algorithm>

namespace kuv::gtk::nav {
namespace {

// Falls back to default-constructed props when the value holds none of this type, so creation can
// go on.
template <class Props>
Props props_or_default(const AnyValue& props) {
    const auto* given = props.get<Props>();
    return given ? *given : Props{};
}

// Child → the outer widget of the arrangement that placed it.
struct PlacedChildren {
    WidgetStore<GtkWidget*> hosts;
};

WidgetStore<GtkWidget*>& placed_in() { return detail::per_thread<PlacedChildren>().hosts; }

// Pages and panes are plain fixeds whose content the framework lays out;
// their entries tell the arrangement they go to which node each stands
// for and where it goes.
GtkWidget* create_nav_page(const AnyValue& props, std::uint64_t node_key) {
    const auto page = props_or_default<NavPageProps>(props);
    GtkWidget* widget = gtk_fixed_new();
    auto& state = detail::toolkit_state();
    state.nav_page_nodes.insert(widget, node_key);
    state.nav_page_names.insert(widget, page.title);
    state.child_kinds.insert(widget, static_cast<std::uint8_t>(page.pane));
    return widget;
}

// The caller must pair the props type with its table: split panes and inspector panes are recorded
// apart.
template <class PaneProps>
GtkWidget* create_pane(WidgetStore<PaneEntry>& panes, const AnyValue& props, std::uint64_t node_key) {
    GtkWidget* widget = gtk_fixed_new();
    panes.insert(widget, {node_key, static_cast<std::uint8_t>(props_or_default<PaneProps>(props).side)});
    return widget;
}

} // namespace

// The order decides: tabs win over whatever style is set, and a style that is neither split nor
// stack ends as the switcher.
GtkWidget* create_nav_host(const NavProps& props, std::uint64_t node_key) {
    if (props.tabs) return create_tab_navigation(*props.tabs, node_key);
    if (props.style == NavStyle::split) return create_split_navigation(props);
    if (props.style == NavStyle::stack) return create_stack_navigation(node_key);
    return create_switcher_navigation(node_key);
}

GtkWidget* create_arranging_widget(PieceKind kind, const AnyValue& props, std::uint64_t node_key) {
    switch (kind) {
    case PieceKind::Nav: return create_nav_host(props_or_default<NavProps>(props), node_key);
    case PieceKind::NavPage: return create_nav_page(props, node_key);
    case PieceKind::NavMenu: {
        // A menu has no default form: without props no widget is made, while the other kinds here
        // fall back to default props.
        const auto* menu = props.get<NavMenuProps>();
        return menu ? create_nav_menu(*menu, node_key) : nullptr;
    }
    case PieceKind::Cover: return create_cover(props, node_key);
    case PieceKind::Split: return create_split(props_or_default<SplitProps>(props), node_key);
    case PieceKind::SplitPane: return create_pane<SplitPaneProps>(detail::toolkit_state().split_panes, props, node_key);
    case PieceKind::Inspector: return create_inspector(props_or_default<InspectorProps>(props));
    case PieceKind::InspectorPane:
        return create_pane<InspectorPaneProps>(detail::toolkit_state().inspector_panes, props, node_key);
    default: return nullptr;
    }
}

bool is_arrangement(GtkWidget* widget) { return arrangement_of(widget) != nullptr; }

// A child already held stays where it is, even if `previous` names another place; moving it takes
// a `release_child` first.
bool arrange_child(GtkWidget* host, GtkWidget* child, GtkWidget* previous) {
    const auto arrangement = arrangement_of(host);
    if (!arrangement) return false;
    if (arrangement->holds(child)) return true;
    const auto& children = arrangement->children();
    const auto after = std::ranges::find(children, previous);
    // With children A, B, C and `previous` B, the index is 1 + 1 = 2, so the child lands before C.
    // A null or unknown `previous` gives 0, the front.
    const std::size_t index = after == children.end() ? 0 : static_cast<std::size_t>(after - children.begin()) + 1;
    arrangement->attach(child, index);
    placed_in().insert(child, host);
    return true;
}

// True means the host is an arrangement, not that it held the child; `detach` ignores a child it
// does not hold.
bool release_child(GtkWidget* host, GtkWidget* child) {
    const auto arrangement = arrangement_of(host);
    if (!arrangement) return false;
    arrangement->detach(child);
    (void)placed_in().take(child);
    return true;
}

std::optional<std::vector<GtkWidget*>> arranged_children(GtkWidget* host) {
    const auto arrangement = arrangement_of(host);
    if (!arrangement) return std::nullopt;
    // Returns a copy, so a caller may attach or release children while walking it. An arrangement
    // without children gives an empty vector, not nullopt.
    return arrangement->children();
}

GtkWidget* arrangement_holding(GtkWidget* widget) {
    // A tree torn down with its thread may outlive the tables.
    auto* placed = detail::per_thread_if_alive<PlacedChildren>();
    return placed ? placed->hosts.get(widget).value_or(nullptr) : nullptr;
}

// The cover is forgotten first because it may be listed as shown without lying in an arrangement.
// `arrangement` is the value read earlier with `arrangement_holding`.
void forget_widget(GtkWidget* widget, GtkWidget* arrangement) {
    forget_cover(widget);
    if (!arrangement) return;
    if (const auto held = arrangement_of(arrangement)) held->detach(widget);
}

void show_nav_command(GtkWidget* widget, const NavCommand& command) {
    if (const auto arrangement = arrangement_of(widget)) arrangement->show_command(command);
}

void show_page_title(GtkWidget* page, const std::string& title) {
    // The title is stored before the host is looked up, so a page not placed yet keeps the new one
    // for `page_title`. A widget without a title entry is no page and ends here.
    if (!detail::toolkit_state().nav_page_names.with_mut(page, [&](std::string& shown) { shown = title; })) return;
    const auto host = placed_in().get(page);
    if (!host) return;
    if (const auto arrangement = arrangement_of(*host)) arrangement->show_child_title(page, title);
}

void show_split_update(GtkWidget* widget, const SplitUpdate& update) {
    if (const auto arrangement = arrangement_of(widget)) arrangement->show_split(update);
}

void show_inspector_update(GtkWidget* widget, const InspectorUpdate& update) {
    if (const auto arrangement = arrangement_of(widget)) arrangement->show_inspector(update);
}

// False both for a widget that is no arrangement and for an arrangement without a sidebar.
bool toggle_sidebar(GtkWidget* widget) {
    const auto arrangement = arrangement_of(widget);
    return arrangement && arrangement->toggle_sidebar();
}

} // namespace kuv::gtk::nav
