// What a mounted sidebar shows, and where its keys lead.
//
// `collect_items` evaluates the entries (item sources included) into a
// snapshot of per-item columns in the caller's observer scope, so an effect
// that collects follows every title, badge and source; `build_rows` turns a
// snapshot into display rows: a "header:{}" row before each item that opens a
// section and one "item:{}" row per item.
//
//   auto table = kuv::nav_sidebar::make_destinations(std::move(entries), fallback);
//   auto rows = kuv::nav_sidebar::build_rows(kuv::nav_sidebar::collect_items(*table));
//   kuv::AnyPieceBox page = kuv::nav_sidebar::destination_view(*table, key);
#pragma once

#include <kuv/base/borrow_cell.hpp>
#include <kuv/pieces/nav_items.hpp>

#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kuv {

// One evaluation of the entries: parallel columns, one element per item in
// display order.
template <NavKey K>
struct NavSnapshot {
    std::vector<K> keys;
    std::vector<std::string> titles;
    std::vector<std::optional<std::string>> icons;
    std::vector<std::optional<std::string>> badges;  // none for an empty text
    std::vector<std::optional<std::string>> details;
    std::vector<std::optional<Color>> detail_tints;
    std::vector<std::optional<std::string>> section_titles;  // present on section openers
    std::vector<std::optional<std::string>> section_ids;
    std::vector<std::optional<Color>> tints;
    std::vector<std::vector<MenuEntry>> menus;

    // Column by column; a NaN colour component never compares equal.
    friend bool operator==(const NavSnapshot&, const NavSnapshot&) = default;
};

// One display row: a section header (no item) or an item.
template <NavKey K>
struct NavRow {
    std::string key;                         // "header:{}" or "item:{}"
    std::optional<std::string> section_key;  // the key of the header row above an item
    std::optional<K> item;
    std::optional<std::string> section_id;   // of a header row
    std::string title;
    std::optional<std::string> icon;
    std::optional<Color> tint;
    std::optional<std::string> badge;
    std::optional<std::string> detail;
    std::optional<Color> detail_tint;
    std::vector<MenuEntry> menu;

    // Field by field; a NaN colour component never compares equal.
    friend bool operator==(const NavRow&, const NavRow&) = default;
};

// The destination table of a mounted sidebar, shared by its closures.
template <NavKey K>
struct NavDestinations {
    using PageMap = std::map<std::string, NavPageFactory, std::less<>>;

    // Destinations of the declared items; the last of several equal key texts wins.
    PageMap declared;
    // Declared items (their destinations moved out) and item sources.
    std::vector<NavEntry<K>> entries;
    // Destinations of items that sources produced; never shrinks, so a key
    // still opens its page after its item left the source.
    BorrowCell<PageMap> dynamic{{}, "kuv-pieces: the sidebar's destination table is already in use"};
    NavFallback<K> fallback;
};

namespace nav_sidebar {

// Moves the declared items' destinations into the table.
template <NavKey K>
std::shared_ptr<NavDestinations<K>> make_destinations(std::vector<NavEntry<K>> entries, NavFallback<K> fallback);

// Reads titles, badges, section titles and sources with tracking; records
// the destinations of produced items.
template <NavKey K>
NavSnapshot<K> collect_items(NavDestinations<K>& destinations);

template <NavKey K>
std::vector<NavRow<K>> build_rows(NavSnapshot<K> snapshot);

// Whether the title, icon, tint, badge, detail or detail tint at `i` differ.
template <NavKey K>
bool row_changed(const NavSnapshot<K>& old_values, const NavSnapshot<K>& new_values, std::size_t i);

// The page for a key: declared, else produced, else the fallback, else an
// empty view. Each call builds a new piece.
template <NavKey K>
AnyPieceBox destination_view(NavDestinations<K>& destinations, const K& key);

// Whether some gated item has this key text (sources are read untracked).
template <NavKey K>
bool is_gated(const NavDestinations<K>& destinations, std::string_view key_text);

// The title of the first declared item with this key text.
template <NavKey K>
std::optional<Text> title_for_key(const NavDestinations<K>& destinations, std::string_view key_text);

// A piece that mounts an empty layout node.
AnyPieceBox empty_view();

} // namespace nav_sidebar

} // namespace kuv
