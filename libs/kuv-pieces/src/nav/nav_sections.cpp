#include "node_piece.hpp"

#include <kuv/pieces/nav_sections.hpp>

#include <kuv/core/tree_ops.hpp>
#include <kuv/pieces/container.hpp>
#include <kuv/pieces/group.hpp>
#include <kuv/pieces/image.hpp>
#include <kuv/pieces/label.hpp>
#include <kuv/pieces/list.hpp>
#include <kuv/pieces/modifiers.hpp>
#include <kuv/pieces/nav_context_rows.hpp>
#include <kuv/pieces/nav_menu.hpp>
#include <kuv/pieces/row_id.hpp>
#include <kuv/pieces/spacing.hpp>
#include <kuv/reactive/effect.hpp>
#include <kuv/reactive/tracking.hpp>

#include <algorithm>

namespace kuv::nav_sidebar {

namespace {

constexpr std::string_view header_prefix = "header:";
constexpr std::string_view item_prefix = "item:";
constexpr double icon_side = 20.0;
constexpr double cell_spacing = 8.0;

template <NavKey K>
std::set<std::string> shown_sections(const std::vector<NavRow<K>>& rows, const std::set<std::string>& hidden) {
    std::set<std::string> shown;
    for (const auto& row : rows) {
        if (row.item) continue;
        std::string text(section_text(row.key));
        if (!hidden.contains(text)) shown.insert(std::move(text));
    }
    return shown;
}

template <NavKey K>
std::string header_title(const std::vector<NavRow<K>>& rows, const std::optional<std::string>& section_key) {
    if (!section_key) return {};
    const auto header = std::ranges::find(rows, *section_key, &NavRow<K>::key);
    return header == rows.end() ? std::string() : header->title;
}

template <NavKey K>
void create_sections_follower(Signal<std::vector<NavRow<K>>> rows, std::function<std::set<std::string>()> hidden,
                              Signal<std::set<std::string>> shown) {
    create_effect([rows, hidden = std::move(hidden), shown] {
        const std::set<std::string> left_out = hidden ? hidden() : std::set<std::string>();
        auto now = rows.with([&](const std::vector<NavRow<K>>& all) { return shown_sections(all, left_out); });
        untracked([&] {
            if (shown.with([&](const std::set<std::string>& stored) { return stored != now; })) shown.set(std::move(now));
        });
    });
}

} // namespace

std::string_view section_text(std::string_view header_key) {
    if (!header_key.starts_with(header_prefix)) return {};
    return header_key.substr(header_prefix.size());
}

template <NavKey K>
void create_rows_follower(const std::shared_ptr<SidebarState<K>>& state, Signal<std::vector<NavRow<K>>> rows) {
    create_effect([entries = state->entries, rows] {
        auto now = build_rows(collect_items(*entries));
        untracked([&] {
            if (rows.with([&](const std::vector<NavRow<K>>& stored) { return stored != now; })) rows.set(std::move(now));
        });
    });
}

template <NavKey K>
void choose_item(const SidebarState<K>& state, std::string_view row_key) {
    if (!row_key.starts_with(item_prefix)) return;
    row_key.remove_prefix(item_prefix.size());
    const auto& keys = *state.item_keys;
    const auto found = std::ranges::find_if(keys, [&](const K& key) { return nav_key_text(key) == row_key; });
    if (found != keys.end()) nav_menu::choose_row(state, static_cast<std::uint64_t>(found - keys.begin()));
}

template <NavKey K>
std::vector<std::size_t> selected_row(const std::vector<NavRow<K>>& rows, const K& selection) {
    const std::string key = std::string(item_prefix) + std::string(nav_key_text(selection));
    const auto found = std::ranges::find(rows, key, &NavRow<K>::key);
    if (found == rows.end()) return {};
    return {static_cast<std::size_t>(found - rows.begin())};
}

template <NavKey K>
std::vector<NavRow<K>> listed_items(const std::vector<NavRow<K>>& rows, const std::set<std::string>& shown) {
    std::vector<NavRow<K>> items;
    for (const auto& row : rows) {
        if (!row.item) continue;
        if (!row.section_key || shown.contains(std::string(section_text(*row.section_key)))) items.push_back(row);
    }
    return items;
}

template <NavKey K>
AnyPieceBox fixed_size_row_piece(Signal<NavRow<K>> row) {
    auto icon = SymbolImage([row] { return row.with([](const NavRow<K>& shown) { return shown.icon.value_or(""); }); })
                    .as_template()
                    .tint(Reactive<std::optional<Color>>([row] { return row.with([](const NavRow<K>& shown) { return shown.tint; }); }));
    return erase(std::move(icon) | frame(icon_side, icon_side));
}

template <NavKey K>
AnyPieceBox row_cell_piece(Signal<NavRow<K>> row) {
    auto title = label([row] { return row.with([](const NavRow<K>& shown) { return shown.title; }); });
    auto badge = label([row] { return row.with([](const NavRow<K>& shown) { return shown.badge.value_or(""); }); });
    return erase(kuv::row(group(fixed_size_row_piece(row), std::move(title), spacer(), std::move(badge)), cell_spacing,
                          CrossAlignment::Centre));
}

template <NavKey K>
AnyPieceBox context_item_cell(Signal<NavRow<K>> row) {
    return erase(context_cell(row_cell_piece(row), [row] { return row.get_untracked().menu; }));
}

template <NavKey K>
AnyPieceBox sectioned_rows(const std::shared_ptr<SidebarState<K>>& state, NavSections<K> sections,
                           std::vector<NavRow<K>> first) {
    const Owner owner = state->owner;
    const auto rows = create_signal(owner, std::move(first));
    const auto shown = create_signal(owner, std::set<std::string>());
    create_rows_follower(state, rows);
    create_sections_follower(rows, std::move(sections.hidden), shown);

    // What the list shows last, for the sections of its rows by index.
    auto listed = std::make_shared<std::vector<NavRow<K>>>();
    auto source = [rows, shown, listed] {
        *listed = listed_items(rows.get(), shown.get());
        return *listed;
    };
    auto section_of = [listed](std::size_t index) {
        if (index >= listed->size()) return std::uint64_t{0};
        return row_id((*listed)[index].section_key.value_or(""));
    };
    auto header = [rows](RowSignals<NavRow<K>, std::string> first_row) -> AnyPieceBox {
        return erase(label([rows, item = first_row.item] {
            return header_title(rows.get(), item.with([](const NavRow<K>& shown) { return shown.section_key; }));
        }));
    };
    auto selected = [selection = state->selection, rows, shown] {
        return selected_row(listed_items(rows.get(), shown.get()), selection.read());
    };
    std::weak_ptr<SidebarState<K>> weak = state;
    auto list = List<NavRow<K>, std::string>(ListSource<NavRow<K>, std::string>(std::move(source), &NavRow<K>::key),
                                             [](RowSignals<NavRow<K>, std::string> row) { return context_item_cell(row.item); })
                    .row_height(nav_section_row_height)
                    .sections(std::move(section_of), std::move(header))
                    .selection(std::move(selected))
                    .on_select([weak](std::string row_key) {
                        if (const auto alive = weak.lock()) choose_item(*alive, row_key);
                    });
    return row_list_piece(state, std::move(list), "nav_sections");
}

#define KUV_NAV_SECTIONS_INSTANTIATE(K)                                                                                \
    template void create_rows_follower(const std::shared_ptr<SidebarState<K>>&, Signal<std::vector<NavRow<K>>>);       \
    template void choose_item(const SidebarState<K>&, std::string_view);                                               \
    template std::vector<std::size_t> selected_row(const std::vector<NavRow<K>>&, const K&);                          \
    template std::vector<NavRow<K>> listed_items(const std::vector<NavRow<K>>&, const std::set<std::string>&);         \
    template AnyPieceBox row_cell_piece(Signal<NavRow<K>>);                                                            \
    template AnyPieceBox context_item_cell(Signal<NavRow<K>>);                                                         \
    template AnyPieceBox fixed_size_row_piece(Signal<NavRow<K>>);                                                      \
    template AnyPieceBox sectioned_rows(const std::shared_ptr<SidebarState<K>>&, NavSections<K>, std::vector<NavRow<K>>);

KUV_NAV_SECTIONS_INSTANTIATE(std::string)
KUV_NAV_SECTIONS_INSTANTIATE(std::optional<std::string>)
#undef KUV_NAV_SECTIONS_INSTANTIATE

} // namespace kuv::nav_sidebar
