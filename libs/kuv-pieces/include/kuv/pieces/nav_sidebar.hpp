// The navigation sidebar as its user declares it: sections of items (some
// declared, some produced by item sources), a fallback page for keys whose
// item has no destination, and an optional list column.
//
//   auto sidebar = kuv::NavSidebar<std::string>()
//                      .section(smart_lists_title, {inbox, today, maybe_trash})
//                      .dynamic_section(lists_title, [=] { return list_items(scene); })
//                      .fallback([](const std::string& key) { return missing_page(key); });
//
// A section's header goes to its first entry: an item that has no header of
// its own takes it; an item source hands it to the first item it returns, so
// a source that returns nothing shows no header either.
//
// Mounted, it is a "kuv.nav" node with the row list on the sidebar page and
// the selected item's destination beside it (or pushed over it):
//
//   std::move(sidebar).selected_by(kuv::Binding<std::string>::of(chosen)).title("Planner").boxed()
#pragma once

#include <kuv/core/event.hpp>
#include <kuv/pieces/nav_drag.hpp>
#include <kuv/pieces/nav_effects.hpp>
#include <kuv/pieces/nav_items.hpp>
#include <kuv/pieces/nav_menu.hpp>
#include <kuv/pieces/nav_presentation.hpp>
#include <kuv/pieces/nav_sections.hpp>
#include <kuv/pieces/search.hpp>
#include <kuv/pieces/sources.hpp>
#include <kuv/pieces/toolbar.hpp>

#include <memory>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

namespace kuv {

template <NavKey K>
class NavSidebar;

enum class NewTabButton : std::uint8_t { Hidden = 0, Shown = 1 };

// The pages as tabs, whatever the presentation; the add button's click
// reaches `on_node_event` as the named event "kuv:tab-new".
struct NavSidebarTabs {
    // The add button's tooltip and accessible label.
    Text new_tab_label = std::string();
    NewTabButton button = NewTabButton::Hidden;
};

namespace nav_sidebar {
// Builds the live sidebar under `parent` and answers its "kuv.nav" node;
// everything it makes belongs to the current owner.
template <NavKey K>
NodeId mount(NavSidebar<K> sidebar, NodeId parent);
} // namespace nav_sidebar

template <NavKey K>
class NavSidebar final : public AnyPiece {
public:
    NodeId mount(NodeId parent) && override { return nav_sidebar::mount(std::move(*this), parent); }
    // As a piece among others.
    AnyPieceBox boxed() && { return std::make_unique<NavSidebar>(std::move(*this)); }

    std::vector<NavEntry<K>> take_entries() { return std::move(m_entries); }
    const Binding<K>& selection() const { return m_selection; }
    const Text& title() const { return m_title; }
    const std::optional<Text>& rows_label() const { return m_rows_label; }
    const std::optional<std::string>& state_id() const { return m_state_id; }
    const std::vector<ToolbarItem>& toolbar() const { return m_toolbar; }
    const std::optional<NavDragSetting<K>>& drag() const { return m_drag; }
    const std::function<void(const Value&)>& on_node_event() const { return m_on_node_event; }
    const std::optional<SidebarSearch>& search() const { return m_search; }
    const std::optional<NavSections<K>>& sections() const { return m_sections; }
    const std::optional<NavSidebarTabs>& tabs() const { return m_tabs; }
    const NavProgressSource<K>& progress() const { return m_progress; }
    const std::optional<NavMenuToggle>& menu_extras() const { return m_menu_extras; }
    const std::shared_ptr<const std::function<bool(const K&)>>& keep() const { return m_keep; }
    // Each taken once, by the mount.
    std::function<AnyPieceBox()> take_accessory() { return std::exchange(m_accessory, nullptr); }
    std::function<AnyPieceBox()> take_footer() { return std::exchange(m_footer, nullptr); }
    std::optional<NavMode> style() const { return m_style; }
    NavLayout layout() const { return m_layout; }
    bool routable() const { return m_routable; }
    bool shows_sidebar_toggle() const { return m_sidebar_toggle; }

    const std::vector<NavEntry<K>>& entries() const { return m_entries; }
    const NavFallback<K>& fallback() const { return m_fallback; }

    // The list column's parts, as the mount reads them.
    const std::optional<Text>& content_list_title() const { return m_content_list_title; }
    const std::shared_ptr<const std::function<AnyPieceBox()>>& content_list() const { return m_content_list; }
    double content_list_width() const { return m_content_list_width; }
    const std::optional<double>& sidebar_width() const { return m_sidebar_width; }
    const std::shared_ptr<const std::function<bool(const K&)>>& gated_keys() const { return m_gated_keys; }
    const std::optional<Binding<bool>>& gate() const { return m_gate; }

    // An empty section (every entry an absent optional item) leaves no trace.
    NavSidebar section(Text title, std::vector<NavSectionEntry<K>> parts) && {
        std::vector<NavEntry<K>> added;
        for (auto& part : parts) {
            if (auto entry = std::move(part).take()) added.push_back(std::move(*entry));
        }
        if (added.empty()) return std::move(*this);
        give_header(added.front(), NavSectionHeader{std::nullopt, std::move(title)});
        for (auto& entry : added) m_entries.push_back(std::move(entry));
        return std::move(*this);
    }
    template <class F>
        requires std::is_invocable_r_v<std::vector<NavItem<K>>, F&>
    NavSidebar dynamic_section(Text title, F source) && {
        std::vector<NavSectionEntry<K>> parts;
        parts.emplace_back(std::move(source));
        return std::move(*this).section(std::move(title), std::move(parts));
    }
    // Continues the current section unless the item carries its own header.
    NavSidebar item(NavItem<K> item) && {
        m_entries.emplace_back(std::move(item));
        return std::move(*this);
    }
    template <class F>
        requires std::is_invocable_r_v<AnyPieceBox, F&, const K&>
    NavSidebar fallback(F build) && {
        m_fallback = std::make_shared<const std::function<AnyPieceBox(const K&)>>(std::move(build));
        return std::move(*this);
    }
    NavSidebar list_column(NavListColumn<K> column) && {
        m_content_list_title = column.title();
        m_content_list = column.content();
        m_content_list_width = column.width();
        m_gated_keys = column.shown_for();
        m_gate = column.detail_binding();
        return std::move(*this);
    }

    // The selected key: read by the sidebar, written only through the binding.
    NavSidebar selected_by(Binding<K> selection) && { return std::move(*this).with(&NavSidebar::m_selection, std::move(selection)); }
    NavSidebar title(Text text) && { return std::move(*this).with(&NavSidebar::m_title, std::move(text)); }
    // What a screen reader calls the list of rows; without it the list has
    // no name of its own.
    NavSidebar rows_label(Text label) && {
        return std::move(*this).with(&NavSidebar::m_rows_label, std::optional<Text>(std::move(label)));
    }
    // The sidebar column's width until the user drags its divider; without
    // it the host's own. Only a split host has a sidebar column.
    NavSidebar sidebar_width(double width) && {
        return std::move(*this).with(&NavSidebar::m_sidebar_width, std::optional<double>(width));
    }
    // The selection is saved under the id and restored at the next mount.
    NavSidebar remembered_as(std::string state_id) && {
        return std::move(*this).with(&NavSidebar::m_state_id, std::optional<std::string>(std::move(state_id)));
    }
    // A search field for the sidebar, in the toolbar or above the rows.
    NavSidebar search(SidebarSearch field) && {
        return std::move(*this).with(&NavSidebar::m_search, std::optional<SidebarSearch>(std::move(field)));
    }
    // A piece above the rows, and one below them, centred; each built once.
    NavSidebar accessory(std::function<AnyPieceBox()> build) && {
        return std::move(*this).with(&NavSidebar::m_accessory, std::move(build));
    }
    NavSidebar footer(std::function<AnyPieceBox()> build) && { return std::move(*this).with(&NavSidebar::m_footer, std::move(build)); }
    // The rows in a sectioned list, which pins the header of the section at
    // the top where the toolkit can; drags are not offered there.
    NavSidebar sectioned(NavSections<K> sections) && {
        return std::move(*this).with(&NavSidebar::m_sections, std::optional<NavSections<K>>(std::move(sections)));
    }
    NavSidebar tabs(NavSidebarTabs tabs) && {
        return std::move(*this).with(&NavSidebar::m_tabs, std::optional<NavSidebarTabs>(std::move(tabs)));
    }
    // Each row's progress: pairs of an item's key and its fraction (0 to 1),
    // read tracked; an item without a usable fraction shows none.
    NavSidebar progress(NavProgressSource<K> source) && { return std::move(*this).with(&NavSidebar::m_progress, std::move(source)); }
    // The row list's open state, read tracked, and what opens it when the
    // toolkit asks.
    NavSidebar menu_extras(NavMenuToggle open_state) && {
        return std::move(*this).with(&NavSidebar::m_menu_extras, std::optional<NavMenuToggle>(std::move(open_state)));
    }
    // A selected key that left the items stays selected, with its page,
    // while the predicate accepts it.
    NavSidebar keep(std::function<bool(const K&)> predicate) && {
        return std::move(*this).with(&NavSidebar::m_keep,
                                     std::make_shared<const std::function<bool(const K&)>>(std::move(predicate)));
    }
    NavSidebar toolbar(std::vector<ToolbarItem> items) && { return std::move(*this).with(&NavSidebar::m_toolbar, std::move(items)); }
    NavSidebar draggable(NavDragSetting<K> drag) && {
        return std::move(*this).with(&NavSidebar::m_drag, std::optional<NavDragSetting<K>>(std::move(drag)));
    }
    // Receives every event of the "kuv.nav" node and of the row list.
    NavSidebar on_node_event(std::function<void(const Value&)> handler) && {
        return std::move(*this).with(&NavSidebar::m_on_node_event, std::move(handler));
    }
    // A fixed mode, or none (the default) to follow the window.
    NavSidebar style(std::optional<NavMode> style) && { return std::move(*this).with(&NavSidebar::m_style, style); }
    NavSidebar layout(NavLayout layout) && { return std::move(*this).with(&NavSidebar::m_layout, layout); }
    // Not a navigation host: routes pass it by.
    NavSidebar unroutable() && { return std::move(*this).with(&NavSidebar::m_routable, false); }
    NavSidebar without_sidebar_toggle() && { return std::move(*this).with(&NavSidebar::m_sidebar_toggle, false); }

private:
    template <class F, class V>
    NavSidebar with(F field, V value) && {
        this->*field = std::move(value);
        return std::move(*this);
    }
    static void give_header(NavEntry<K>& entry, NavSectionHeader header) {
        if (auto* item = std::get_if<NavItem<K>>(&entry)) {
            if (!item->section()) *item = std::move(*item).section(std::move(header));
            return;
        }
        auto& source = std::get<NavItemSource<K>>(entry);
        source = [header = std::move(header), inner = std::move(source)] {
            auto items = inner();
            if (!items.empty() && !items.front().section()) items.front() = std::move(items.front()).section(header);
            return items;
        };
    }

    std::vector<NavEntry<K>> m_entries;
    NavFallback<K> m_fallback;
    std::optional<Text> m_content_list_title;
    std::shared_ptr<const std::function<AnyPieceBox()>> m_content_list;
    double m_content_list_width = 0;
    std::optional<double> m_sidebar_width;
    std::shared_ptr<const std::function<bool(const K&)>> m_gated_keys;
    std::optional<Binding<bool>> m_gate;
    Binding<K> m_selection;
    Text m_title = std::string();
    std::optional<Text> m_rows_label;
    std::optional<std::string> m_state_id;
    std::vector<ToolbarItem> m_toolbar;
    std::optional<NavDragSetting<K>> m_drag;
    std::function<void(const Value&)> m_on_node_event;
    std::optional<SidebarSearch> m_search;
    std::optional<NavSections<K>> m_sections;
    std::optional<NavSidebarTabs> m_tabs;
    NavProgressSource<K> m_progress;
    std::optional<NavMenuToggle> m_menu_extras;
    std::shared_ptr<const std::function<bool(const K&)>> m_keep;
    std::function<AnyPieceBox()> m_accessory;
    std::function<AnyPieceBox()> m_footer;
    std::optional<NavMode> m_style;
    NavLayout m_layout = NavLayout::Sidebar;
    bool m_routable = true;
    bool m_sidebar_toggle = true;
};

} // namespace kuv
