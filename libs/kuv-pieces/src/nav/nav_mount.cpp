// Where the sidebar's configuration meets the tree: the "kuv.nav" node, its
// sidebar page with toolbar and row list, the shared state, and the effects
// and host that keep them current. Everything belongs to the caller's owner.
#include "node_piece.hpp"

#include <kuv/pieces/nav_sidebar.hpp>

#include <kuv/ambient/ambient.hpp>
#include <kuv/base/cleanup.hpp>
#include <kuv/core/node_creation.hpp>
#include <kuv/core/node_handler.hpp>
#include <kuv/core/tree_ops.hpp>
#include <kuv/layout/layout.hpp>
#include <kuv/menu/toolbar.hpp>
#include <kuv/pieces/container.hpp>
#include <kuv/pieces/group.hpp>
#include <kuv/pieces/identifiers.hpp>
#include <kuv/pieces/modifiers.hpp>
#include <kuv/pieces/nav_drag_list.hpp>
#include <kuv/pieces/nav_effects.hpp>
#include <kuv/pieces/nav_host.hpp>
#include <kuv/pieces/nav_menu.hpp>
#include <kuv/pieces/nav_pages.hpp>
#include <kuv/pieces/nav_scope.hpp>
#include <kuv/pieces/nav_selection.hpp>
#include <kuv/reactive/effect.hpp>
#include <kuv/spec/navigation_props.hpp>

namespace kuv::nav_sidebar {

namespace {

// Build-scope flags of the sidebar page, as for destination pages.
constexpr std::uint8_t page_toolbar_flags = 3;
// Build-scope flags of the list column's page, as for a navigation page's
// root content.
constexpr std::uint8_t list_column_flags = 2;

NavPane pane_of(std::uint8_t page_style) { return page_style == 0 ? NavPane::Sidebar : NavPane::Detail; }

// The "kuv.nav" node takes the size it is offered, 480 by 640 where it is
// offered none, and places none of its pages: each is laid out at the size
// of the column it stands in.
class NavNodeLayout final : public LayoutDelegate {
public:
    Size measure(Subview&, Children, Proposal proposal) const override {
        return {proposal.width.value_or(480.0), proposal.height.value_or(640.0)};
    }
    void place(Subview&, Children, Rect) const override {}
};

template <NavKey K>
std::vector<NavMenuItem> menu_items(const NavSnapshot<K>& snapshot) {
    std::vector<NavMenuItem> items;
    items.reserve(snapshot.keys.size());
    for (std::size_t i = 0; i < snapshot.keys.size(); ++i) {
        items.push_back(NavMenuItem{snapshot.titles[i], snapshot.icons[i], snapshot.badges[i], std::nullopt,
                                    snapshot.section_titles[i], snapshot.tints[i], std::nullopt, snapshot.menus[i]});
    }
    return items;
}

std::optional<std::uint32_t> menu_position(std::optional<std::uint64_t> position) {
    if (!position) return std::nullopt;
    return static_cast<std::uint32_t>(*position);
}

void send_menu(NodeId menu, NavMenuUpdate update) {
    tree::send(menu, std::move(update), kuv::Relayout::No);
}

// The row list: the navigation menu, which carries the drag rules only where
// the toolkit reorders rows itself. It takes the whole room it is given,
// however few rows there are.
// Which list shows the rows: the sectioned list, the sidebar's own drag
// list where the toolkit reorders a navigation list only in part, or the
// navigation menu.
enum class RowList : std::uint8_t { Sectioned, CustomDrag, Menu };

template <NavKey K>
RowList row_list_of(const NavSidebar<K>& sidebar) {
    if (sidebar.sections()) return RowList::Sectioned;
    if (sidebar.drag() && tree::capability(Cap::NavReorder) == SupportLevel::Partial) return RowList::CustomDrag;
    return RowList::Menu;
}

template <NavKey K>
std::optional<NavDragSetting<K>> menu_drag(const NavSidebar<K>& sidebar) {
    if (tree::capability(Cap::NavReorder) != SupportLevel::Native) return std::nullopt;
    return sidebar.drag();
}

template <NavKey K>
AnyPieceBox menu_piece(const std::shared_ptr<SidebarState<K>>& state, const NavSidebar<K>& sidebar,
                       const NavSnapshot<K>& first) {
    auto menu = nav_menu_piece<K>(menu_items(first), NavMenuWiring<K>{state, menu_drag(sidebar), sidebar.on_node_event(),
                                                                      sidebar.menu_extras()})
                | fill(FillAxis::Both);
    if (const auto& label = sidebar.rows_label()) return erase(std::move(menu) | accessibility_label(*label));
    return erase(std::move(menu));
}

// The rows and progress the navigation menu is sent as the items change.
template <NavKey K>
void mount_menu_followers(const std::shared_ptr<SidebarState<K>>& state, const NavSidebar<K>& sidebar) {
    const NodeId menu = state->row_list_node;
    NavRowsEffectOptions<K> rows;
    rows.keep = sidebar.keep();
    rows.menu_rows = [menu, drag = menu_drag(sidebar)](const NavSnapshot<K>& items, std::optional<std::uint64_t> selected,
                                                      std::optional<std::vector<std::uint64_t>> changed) {
        nav_menu_update::Items update{menu_items(items), {}, menu_position(selected), drag_flags<K>(drag, items.keys)};
        if (changed) {
            for (const auto position : *changed) update.changed.push_back(static_cast<std::uint32_t>(position));
        }
        send_menu(menu, std::move(update));
    };
    if (!sidebar.progress()) {
        create_rows_effect(state, std::move(rows));
        return;
    }
    rows.revision = create_signal(state->owner, std::uint64_t{0});
    const Signal<std::uint64_t> revision = *rows.revision;
    create_rows_effect(state, std::move(rows));
    create_progress_effect<K>(state, sidebar.progress(), revision, [menu](const std::vector<NavProgressEntry>& entries) {
        send_menu(menu, nav_menu_update::Progress{entries});
    });
}

// The accessory 4 above the rows; the footer directly below them, centred,
// while the rows take the remaining height.
AnyPieceBox stacked_content(AnyPieceBox rows, std::function<AnyPieceBox()> accessory,
                            std::function<AnyPieceBox()> footer) {
    AnyPieceBox content = std::move(rows);
    if (accessory) content = erase(column(group(accessory(), std::move(content)), 4.0, CrossAlignment::Leading));
    if (!footer) return content;
    return erase(column(group(erase(modifiable(std::move(content)) | fill(FillAxis::Both)), footer()), 0.0,
                        CrossAlignment::Centre)
                 | fill(FillAxis::Both));
}

template <NavKey K>
bool column_shown_for(const NavSidebar<K>& sidebar, const K& key) {
    return !sidebar.gated_keys() || (*sidebar.gated_keys())(key);
}

// The list column stands beside the rows only where the toolkit has the
// column and the pages are not tabs.
template <NavKey K>
bool uses_list_column(const NavSidebar<K>& sidebar, const NavCapabilities& levels, const NavPresentation& chosen) {
    return sidebar.content_list() && levels.content != SupportLevel::Unsupported && chosen.native != 2;
}

// Whether the column shows at first: for the selection, else the first item.
template <NavKey K>
bool list_shown_at_first(const NavSidebar<K>& sidebar, const SidebarState<K>& state) {
    const K selected = state.selection.read_untracked();
    if (!nav_key_text(selected).empty()) return column_shown_for(sidebar, selected);
    if (!state.item_keys->empty()) return column_shown_for(sidebar, state.item_keys->front());
    return true;
}

// Whether what the list column holds takes part in routing: while the
// column shows, beside the page in the split mode, and elsewhere only while
// no entry of it is presented over it.
NavGate content_list_gate(Signal<bool> shown, Signal<NavMode> mode, std::optional<Binding<bool>> entry_open) {
    return std::make_shared<const std::function<bool()>>([shown, mode, entry_open = std::move(entry_open)] {
        if (!shown.try_with([](bool value) { return value; }).value_or(false)) return false;
        if (mode.try_with([](NavMode value) { return value == NavMode::Split; }).value_or(false)) return true;
        return !(entry_open && entry_open->read());
    });
}

// The list column's page, its content built once and standing alone (a
// navigation piece inside it does not attach to this sidebar), in a build
// scope of its own page. The column shows or hides with the selected key;
// its content routes, and its toolbar items show, only while the gate
// answers true.
template <NavKey K>
void mount_list_column(const std::shared_ptr<SidebarState<K>>& state, const NavSidebar<K>& sidebar,
                       const std::string& title, bool shown) {
    const NodeId page = create_sized_nav_page(state->nav_node, NavPageProps{title, false, 1, NavPane::Content});
    const auto shown_signal = create_signal(state->owner, shown);
    const NavGate gate = content_list_gate(shown_signal, *state->mode_signal, state->gate);
    NavScope standalone = state->scope();
    standalone.node = NodeId::none();
    nav_scope::mount_gated(gate, std::move(standalone), (*sidebar.content_list())(), page,
                           nav_scope::BuildScope{page, list_column_flags, state->window, gate});

    auto current = std::make_shared<bool>(shown);
    const NodeId nav = state->nav_node;
    state->on_select = [gated_keys = sidebar.gated_keys(), current, shown_signal, nav](const K& key) {
        const bool now = !gated_keys || (*gated_keys)(key);
        if (now == *current) return;
        *current = now;
        shown_signal.set(now);
        tree::send(nav, nav_command::ShowContentList{now}, kuv::Relayout::No);
    };
}

// Without a column of its own, the list is the destination page of each key
// it shows for; other keys get their own destination.
template <NavKey K>
std::function<AnyPieceBox(const K&)> list_content(const std::shared_ptr<SidebarState<K>>& state,
                                                  const NavSidebar<K>& sidebar) {
    std::weak_ptr<SidebarState<K>> weak = state;
    return [weak, content = sidebar.content_list(), gated_keys = sidebar.gated_keys()](const K& key) -> AnyPieceBox {
        const auto alive = weak.lock();
        if (alive && gated_keys && !(*gated_keys)(key)) return destination_view(*alive->entries, key);
        return (*content)();
    };
}

// Raises or lowers the sidebar's hold; the node hears only when the back
// step becomes locked or free.
std::function<void(bool)> back_lock_holder(NodeId nav, std::shared_ptr<std::uint64_t> count) {
    return [nav, count = std::move(count)](bool raise) {
        adjust_back_lock(nav, *count, raise ? HoldChange::Raise : HoldChange::Lower);
    };
}

template <NavKey K>
NavSidebarRouting<K> routing_of(const SidebarState<K>& state, std::shared_ptr<const bool> presented,
                                bool has_content_list, SupportLevel content_list_level) {
    NavSidebarRouting<K> routing;
    routing.selection = state.selection;
    routing.item_keys = state.item_keys;
    routing.mode = state.mode;
    routing.cover_shown = state.cover_shown;
    routing.presented = std::move(presented);
    routing.gate = state.gate;
    routing.gated_keys = state.gated_keys;
    routing.back_actions = state.back_actions;
    routing.has_content_list = has_content_list;
    routing.content_list_level = content_list_level;
    routing.three_columns = state.gated;
    return routing;
}

} // namespace

template <NavKey K>
NodeId mount(NavSidebar<K> sidebar, NodeId parent) {
    const NavCapabilities levels = NavCapabilities::read();
    // Where no window is being built (the main window's content), the
    // sidebar is the main window's: its pages' and list column's bar items
    // show there.
    const NodeId window = toolbar::current_window_root();
    const NavPresentation chosen =
        choose_presentation(levels, sidebar.style(), sidebar.layout(), ambient::size_class_untracked(window));

    auto state = std::make_shared<SidebarState<K>>();
    state->owner = current_owner();
    state->window = window;
    *state->mode = chosen.mode;
    state->mode_signal.emplace(create_signal(state->owner, chosen.mode));
    *state->split = chosen.mode == NavMode::Split;
    state->selection = sidebar.selection();
    state->title = sidebar.content_list_title();
    state->gate = sidebar.gate();
    state->gated_keys = sidebar.gated_keys();
    state->entries = make_destinations<K>(sidebar.take_entries(), sidebar.fallback());
    const NavSnapshot<K> first = untracked([&] { return collect_items(*state->entries); });
    *state->item_keys = first.keys;
    state->item_titles = first.titles;
    state->create_page = [](NodeId nav, const NavPageRequest& request, const std::shared_ptr<NavPageMap>&) {
        return create_sized_nav_page(nav, NavPageProps{request.title, request.declared, request.style,
                                                    pane_of(request.style)});
    };

    if (sidebar.state_id()) restore_selection(state->selection, *state->item_keys, *sidebar.state_id());

    const std::string title = sidebar.title().get_untracked();
    const bool list_column = uses_list_column(sidebar, levels, chosen);
    state->gated = list_column;
    NavProps props;
    props.style = chosen.native;
    props.sidebar_width = sidebar.sidebar_width();
    props.title = title;
    if (sidebar.search()) props.search = sidebar_search_values(*sidebar.search());
    props.automatic = !sidebar.style();
    props.toggle = sidebar.shows_sidebar_toggle() && sidebar.layout() != NavLayout::Tabs;
    if (const auto& tabs = sidebar.tabs()) {
        props.tabs = NavTabs{tabs->button == NewTabButton::Shown, tabs->new_tab_label.get_untracked()};
    }
    if (list_column) {
        props.list_column_width = sidebar.content_list_width();
        props.list_column_shown = list_shown_at_first(sidebar, *state);
    }
    const NodeId nav = create_child_with_state(parent, "kuv.nav", AnyValue::make<NavProps>(props),
                                               std::make_shared<NavNodeLayout>());
    state->nav_node = nav;
    if (sidebar.on_node_event()) attach_node_handler(nav, sidebar.on_node_event());

    const NodeId page = create_sized_nav_page(nav, NavPageProps{title, false, 0, NavPane::Sidebar});
    std::vector<ToolbarItem> toolbar_items;
    if (props.toggle && tree::capability(Cap::Toolbar) != SupportLevel::Unsupported) {
        toolbar_items.push_back(sidebar_toggle_item(nav));
    }
    for (const auto& item : sidebar.toolbar()) toolbar_items.push_back(item);
    if (!toolbar_items.empty()) install_toolbar(ToolbarKey{true, page}, ToolbarSource(std::move(toolbar_items)));
    if (sidebar.search()) {
        toolbar::push_scope(page, page_toolbar_flags, window, nullptr);
        const Cleanup pop = [] { toolbar::pop_scope(); };
        mount_sidebar_search(*sidebar.search(), nav);
    }

    const RowList variant = row_list_of(sidebar);
    AnyPieceBox row_list = variant == RowList::Sectioned ? sectioned_rows(state, *sidebar.sections(), build_rows(first))
                           : variant == RowList::CustomDrag ? drag_rows_list(state, *sidebar.drag(), build_rows(first))
                                                            : menu_piece(state, sidebar, first);
    AnyPieceBox content = stacked_content(std::move(row_list), sidebar.take_accessory(), sidebar.take_footer());
    nav_scope::mount_pushed(state->scope(), std::move(content), page);
    state->on_select = [](const K&) {};
    if (list_column) mount_list_column(state, sidebar, title, props.list_column_shown);
    else if (sidebar.content_list()) state->content_factory = list_content(state, sidebar);
    state->cover_enabled = list_column && levels.content == SupportLevel::Partial;

    // A plain stack starts on its rows; beside a list column an item is shown.
    if (chosen.mode != NavMode::Stack || list_column) {
        const bool none = nav_key_text(state->selection.read_untracked()).empty();
        if (none && !state->item_keys->empty()) state->selection.write(state->item_keys->front());
    }
    if (!is_push_mode(chosen.mode)) {
        for (const K& key : *state->item_keys) select(state, std::string(nav_key_text(key)));
        select(state, std::string(nav_key_text(state->selection.read_untracked())));
    }
    create_selection_effect(state);

    auto presented = std::make_shared<bool>(false);
    if (state->gate) {
        create_presented_effect(state);
        if (!list_column && sidebar.content_list())
            create_back_lock_effect(state, presented, back_lock_holder(nav, state->hold_count));
    }
    if (follows_size_class(levels, sidebar.style())) {
        create_layout_effect(nav, window, levels, sidebar.style(), sidebar.layout(), chosen.mode,
                             [state](NavMode mode) { apply_mode(state, mode); });
    } else if (follows_toolkit(levels)) {
        attach_presentation_handler(nav, [state](NavMode mode) { apply_mode(state, mode); });
    }

    if (variant != RowList::Menu) {
        NavRowsEffectOptions<K> rows;
        rows.keep = sidebar.keep();
        create_rows_effect(state, std::move(rows));
    } else {
        mount_menu_followers(state, sidebar);
    }

    const NavSidebarRouting<K> routing =
        routing_of(*state, presented, sidebar.content_list() != nullptr, levels.content);
    attach_node_handler(nav, [routing](const Value& value) { on_nav_event(routing, value); });
    if (sidebar.routable()) register_host(routing, std::nullopt);
    if (sidebar.state_id()) create_selection_saver(state->selection, *sidebar.state_id());
    return nav;
}

// The two key types the sidebar serves.
template NodeId mount(NavSidebar<std::string>, NodeId);
template NodeId mount(NavSidebar<std::optional<std::string>>, NodeId);

} // namespace kuv::nav_sidebar
