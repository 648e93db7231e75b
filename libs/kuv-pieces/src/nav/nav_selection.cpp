#include <kuv/pieces/nav_selection.hpp>

#include "nav_pages.hpp"

#include <kuv/base/panic.hpp>
#include <kuv/core/tree_ops.hpp>
#include <kuv/spec/navigation_props.hpp>
#include <kuv/pieces/nav_scope.hpp>
#include <kuv/pieces/property_effect.hpp>
#include <kuv/reactive/effect.hpp>
#include <kuv/reactive/tracking.hpp>

#include <algorithm>

namespace kuv::nav_sidebar {

namespace {

using namespace pages;

// Build-scope flags of destination page content.
constexpr std::uint8_t page_scope_flags = 3;

template <NavKey K>
void set_cover(SidebarState<K>& state, bool shown) {
    *state.cover_shown = shown;
    tree::send(state.nav_node, nav_command::Cover{shown});
}

template <NavKey K>
bool list_shown_for(const SidebarState<K>& state, const K& key) {
    return !state.gated_keys || (*state.gated_keys)(key);
}

// Builds the page content under the page owner, inside the sidebar's scope
// (push modes) or a cut-off scope that routes only while the page is shown.
template <NavKey K>
void build_page_content(const std::shared_ptr<SidebarState<K>>& state, const K& key, Owner page_owner, NodeId page) {
    with_owner(page_owner, [&] {
        AnyPieceBox content = state->content_factory ? state->content_factory(key)
                                                     : destination_view(*state->entries, key);
        const nav_scope::BuildScope build{page, page_scope_flags, state->window, nullptr};
        if (is_push_mode(*state->mode)) {
            nav_scope::mount_in(state->scope(), std::move(content), page, build);
            return;
        }
        NavScope cut_off = state->scope();
        cut_off.node = NodeId::none();
        std::weak_ptr<SidebarState<K>> weak = state;
        const NavGate shown = std::make_shared<const std::function<bool()>>(
            [weak, text = std::string(nav_key_text(key))] {
                const auto alive = weak.lock();
                return alive && alive->selected == text;
            });
        nav_scope::mount_gated(shown, std::move(cut_off), std::move(content), page, build);
    });
}

// A locale change or a rename reaches the page's title.
void follow_page_title(NodeId page, Text text, std::string shown) {
    property_effect<std::string>([text = std::move(text)] { return text.get(); }, std::move(shown),
                                 [page](const std::string& title) { tree::send(page, NavPageTitle{title}); });
}

template <NavKey K>
void open_page(const std::shared_ptr<SidebarState<K>>& state, std::size_t position, bool cover_due) {
    auto& s = *state;
    const K key = s.item_keys->at(position);
    const std::string text(nav_key_text(key));
    const std::string& label = s.item_titles.at(position);

    const bool titled_by_list = s.gated && list_shown_for(s, key) && s.title;
    // The text the page's title follows: the list's title, or the declared
    // item's (items of a source have none; their label stands).
    const std::optional<Text> title_text = titled_by_list ? s.title : title_for_key(*s.entries, text);
    NavPageRequest request{titled_by_list ? s.title->get_untracked() : label, is_gated(*s.entries, text), 2};
    // The page node belongs to the page's owner, so closing the page
    // releases the node and its subtree rather than leaving them detached
    // until the whole sidebar goes.
    const Owner page_owner = with_owner(s.owner, [] { return create_owner(); });
    const NodeId page = with_owner(page_owner, [&] { return s.create_page(s.nav_node, request, s.page_map); });
    if (is_push_mode(*s.mode)) {
        s.back_actions->push_back(cover_due && s.gate ? release_gate_action(*s.gate)
                                                     : clear_selection_action(s.selection));
        tree::send(s.nav_node, nav_command::PagePushed{request.title, request.declared});
    }
    build_page_content(state, key, page_owner, page);
    s.pages.push_back(OpenPage{text, page_owner, page});
    if (!is_push_mode(*s.mode)) tree::send(s.nav_node, nav_command::SelectPage{s.pages.size() - 1});
    tree::relayout();
    if (title_text) with_owner(page_owner, [&] { follow_page_title(page, *title_text, request.title); });
}

} // namespace

template <NavKey K>
void select_row(const SidebarState<K>& state, std::optional<std::uint64_t> position) {
    if (state.select_menu_row) state.select_menu_row(position);
    if (state.row_list_node) tree::set_selected_index(state.row_list_node, position);
}

template <NavKey K>
void select(const std::shared_ptr<SidebarState<K>>& state, const std::string& key) {
    auto& s = *state;
    if (s.selected == key) return;
    const bool cover_pending = *s.mode == NavMode::Stack && s.cover_enabled && s.gate;
    if (is_push_mode(*s.mode)) close_top_page(s);
    s.selected.reset();

    if (key.empty()) {
        if (*s.cover_shown) {
            set_cover(s, false);
            drop_last_back_action(*s.back_actions);
        }
        select_row(s, std::nullopt);
        return;
    }
    const auto position = item_position(s, key);
    if (!position) {
        select_row(s, std::nullopt);
        return;
    }
    if (s.on_select) s.on_select(s.item_keys->at(*position));

    const auto open = std::ranges::find(s.pages, key, &OpenPage::key);
    if (open != s.pages.end()) {
        tree::send(s.nav_node, nav_command::SelectPage{static_cast<std::uint64_t>(open - s.pages.begin())});
        tree::relayout();
        s.selected = key;
        select_row(s, *position);
        return;
    }

    bool cover_due = false;
    if (s.gated) {
        const bool shown_for_key = list_shown_for(s, s.item_keys->at(*position));
        cover_due = cover_pending && shown_for_key;
        if (cover_due) {
            if (!*s.cover_shown) {
                set_cover(s, true);
                s.back_actions->push_back(clear_selection_action(s.selection));
            }
            if (!s.gate) throw Panic("gated implies Some");
            if (!s.gate->read_untracked()) {
                // The content list is the visible page; the entry opens later.
                tree::send(s.nav_node, nav_command::Cover{true});
                s.selected = key;
                select_row(s, *position);
                return;
            }
        } else if (cover_pending && *s.cover_shown) {
            set_cover(s, false);
            drop_last_back_action(*s.back_actions);
        }
    }
    open_page(state, *position, cover_due);
    s.selected = key;
    select_row(s, *position);
}

template <NavKey K>
void apply_mode(const std::shared_ptr<SidebarState<K>>& state, NavMode mode) {
    auto& s = *state;
    const NavMode old_mode = std::exchange(*s.mode, mode);
    *s.split = mode == NavMode::Split;
    if (s.mode_signal) s.mode_signal->set(mode);

    if (is_push_mode(old_mode) && !is_push_mode(mode)) {
        const auto keys = *s.item_keys;
        for (const auto& key : keys) select(state, std::string(nav_key_text(key)));
        select(state, std::string(nav_key_text(s.selection.read_untracked())));
    } else if (!is_push_mode(old_mode) && is_push_mode(mode)) {
        std::vector<OpenPage> closing;
        std::vector<OpenPage> kept;
        for (auto& page : s.pages) (s.selected == page.key ? kept : closing).push_back(std::move(page));
        s.pages = std::move(kept);
        for (const auto& page : closing) release_page(*s.page_map, page);
        s.back_actions->clear();
        if (s.selected) s.back_actions->push_back(clear_selection_action(s.selection));
        tree::relayout();
    }
    if (mode == NavMode::Stack && !s.gated) return;

    const K selection = s.selection.read_untracked();
    if (nav_key_text(selection).empty() && !s.item_keys->empty()) s.selection.write(s.item_keys->front());
    if (s.gated && s.on_select && s.selected) {
        if (const auto position = item_position(s, *s.selected)) s.on_select(s.item_keys->at(*position));
    }
    if (!s.cover_enabled || !s.gate) return;

    if (mode == NavMode::Stack) {
        if (!s.selected) return;
        const auto position = item_position(s, *s.selected);
        if (!position || !list_shown_for(s, s.item_keys->at(*position))) return;
        if (!*s.cover_shown) set_cover(s, true);
        s.back_actions->clear();
        s.back_actions->push_back(clear_selection_action(s.selection));
        if (s.gate->read_untracked()) {
            s.back_actions->push_back(release_gate_action(*s.gate));
        } else {
            pop_top_page(s);
        }
    } else if (mode == NavMode::Split) {
        *s.cover_shown = false;
        if (!s.pages.empty()) {
            s.back_actions->clear();
            s.back_actions->push_back(clear_selection_action(s.selection));
        } else if (s.selected) {
            const std::string key = *std::exchange(s.selected, std::nullopt);
            select(state, key);
        }
    }
}

template <NavKey K>
NavBackAction clear_selection_action(Binding<K> selection) {
    return std::make_shared<const std::function<void(std::uint8_t)>>(
        [selection = std::move(selection)](std::uint8_t) { selection.write(K()); });
}

NavBackAction release_gate_action(Binding<bool> gate) {
    return std::make_shared<const std::function<void(std::uint8_t)>>(
        [gate = std::move(gate)](std::uint8_t) { gate.write(false); });
}

template <NavKey K>
void create_selection_effect(const std::shared_ptr<SidebarState<K>>& state) {
    auto last = std::make_shared<std::optional<std::string>>();
    create_effect([state, last] {
        std::string text(nav_key_text(state->selection.read()));
        if (*last == text) return;
        untracked([&] { select(state, text); });
        *last = std::move(text);
    });
}

// The two key types the sidebar serves; a macro, since explicit
// instantiations cannot be generated by a template.
#define KUV_NAV_SELECTION_INSTANTIATE(K)                                                                               \
    template void select(const std::shared_ptr<SidebarState<K>>&, const std::string&);                                \
    template void select_row(const SidebarState<K>&, std::optional<std::uint64_t>);                                   \
    template void apply_mode(const std::shared_ptr<SidebarState<K>>&, NavMode);                                       \
    template NavBackAction clear_selection_action(Binding<K>);                                                         \
    template void create_selection_effect(const std::shared_ptr<SidebarState<K>>&);

KUV_NAV_SELECTION_INSTANTIATE(std::string)
KUV_NAV_SELECTION_INSTANTIATE(std::optional<std::string>)
#undef KUV_NAV_SELECTION_INSTANTIATE

} // namespace kuv::nav_sidebar
