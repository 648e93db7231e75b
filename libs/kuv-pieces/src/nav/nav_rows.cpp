/*
 * Turns the declared entries of a navigation sidebar into rows, and keys into page contents.
 * make_destinations moves the entries into a shared table and files the declared pages by key
 * text. collect_items reads that table into a snapshot of parallel vectors, which build_rows turns
 * into header and item rows and row_changed compares position by position. collect_items also
 * files the pages of items that sources produce, so destination_view finds those only after a
 * collection has run.
 */
#include <kuv/pieces/nav_rows.hpp>

#include <kuv/core/node_creation.hpp>
#include <kuv/layout/layout.hpp>
#include <kuv/reactive/tracking.hpp>

#include <fmt/format.h>

#include <type_traits>

namespace kuv::nav_sidebar {

namespace {

// Pushes exactly one element onto each vector, so an index means the same item in all of them;
// build_rows and row_changed depend on this. The texts are read tracked, so an effect that
// collects the items reruns when a title or badge changes.
template <NavKey K>
void append_item(NavSnapshot<K>& snapshot, const NavItem<K>& item) {
    snapshot.keys.push_back(item.key());
    snapshot.titles.push_back(item.title().get());
    std::optional<std::string> badge;
    if (item.badge()) {
        // An empty badge text is stored as no badge at all.
        if (auto text = item.badge()->get(); !text.empty()) badge = std::move(text);
    }
    snapshot.icons.push_back(item.icon());
    snapshot.badges.push_back(std::move(badge));
    snapshot.details.push_back(item.detail());
    snapshot.detail_tints.push_back(item.detail_tint());
    const auto& header = item.section();
    snapshot.section_titles.push_back(header ? std::optional(header->title.get()) : std::nullopt);
    snapshot.section_ids.push_back(header ? header->id : std::nullopt);
    snapshot.tints.push_back(item.tint());
    snapshot.menus.push_back(item.menu());
}

// Calls `visit` with every declared item and every item a source produces
// now, until it answers true.
template <NavKey K, class Visit>
bool any_item(const std::vector<NavEntry<K>>& entries, bool include_sources, Visit visit) {
    for (const auto& entry : entries) {
        if (const auto* item = std::get_if<NavItem<K>>(&entry)) {
            if (visit(*item)) return true;
        } else if (include_sources) {
            // Sources run untracked here, so a mere lookup does not subscribe its caller to what
            // they read.
            const auto items = untracked([&] { return std::get<NavItemSource<K>>(entry)(); });
            for (const auto& produced : items) {
                if (visit(produced)) return true;
            }
        }
    }
    return false;
}

// Returns a copy of the factory, or an empty one for an unknown key.
NavPageFactory find_page(const NavDestinations<std::string>::PageMap& pages, std::string_view text) {
    const auto found = pages.find(text);
    return found == pages.end() ? nullptr : found->second;
}

// Mounts a layout node without content, so a key without a destination still yields a valid node.
struct EmptyView final : AnyPiece {
    NodeId mount(NodeId parent) && override {
        return create_layout_child(parent, std::make_shared<PassThroughDelegate>());
    }
};

} // namespace

template <NavKey K>
std::shared_ptr<NavDestinations<K>> make_destinations(std::vector<NavEntry<K>> entries, NavFallback<K> fallback) {
    auto table = std::make_shared<NavDestinations<K>>();
    for (auto& entry : entries) {
        auto* item = std::get_if<NavItem<K>>(&entry);
        if (!item) continue;
        // Takes the page out of the item while the entries are still at hand. If two items share a
        // key text, the later one's page replaces the earlier one's.
        if (auto page = item->take_destination()) table->declared.insert_or_assign(std::string(nav_key_text(item->key())), std::move(page));
    }
    table->entries = std::move(entries);
    table->fallback = std::move(fallback);
    return table;
}

template <NavKey K>
NavSnapshot<K> collect_items(NavDestinations<K>& destinations) {
    NavSnapshot<K> snapshot;
    for (const auto& entry : destinations.entries) {
        if (const auto* item = std::get_if<NavItem<K>>(&entry)) {
            append_item(snapshot, *item);
            continue;
        }
        // Called tracked, unlike in any_item, so an effect around the collection reruns when the
        // source's inputs change.
        for (const auto& item : std::get<NavItemSource<K>>(entry)()) {
            if (item.destination()) {
                // The borrow ends with this block, before append_item reads any text and before
                // another source runs.
                auto pages = destinations.dynamic.borrow();
                pages->insert_or_assign(std::string(nav_key_text(item.key())), item.destination());
            }
            append_item(snapshot, item);
        }
    }
    return snapshot;
}

// An item with a section title starts a new section, and later items belong to it until the next
// title. For keys a, b, c with a title and no id on b, the rows are item:a, header:b, item:b,
// item:c; b and c get the section key header:b, and a gets none.
template <NavKey K>
std::vector<NavRow<K>> build_rows(NavSnapshot<K> snapshot) {
    std::vector<NavRow<K>> rows;
    std::optional<std::string> header_key;
    for (std::size_t i = 0; i < snapshot.keys.size(); ++i) {
        auto& key = snapshot.keys.at(i);
        if (auto& section_title = snapshot.section_titles.at(i)) {
            const auto& id = snapshot.section_ids.at(i);
            NavRow<K> header;
            // With an id the header keeps its key when the section's first item changes; without
            // one the key follows that item. The prefixes keep a header and an item with the same
            // text apart.
            header.key = fmt::format("header:{}", id ? std::string_view(*id) : nav_key_text(key));
            header.section_id = id;
            header.title = std::move(*section_title);
            header_key = header.key;
            rows.push_back(std::move(header));
        }
        NavRow<K> row;
        row.key = fmt::format("item:{}", nav_key_text(key));
        row.section_key = header_key;
        row.title = std::move(snapshot.titles.at(i));
        row.icon = std::move(snapshot.icons.at(i));
        row.tint = snapshot.tints.at(i);
        row.badge = std::move(snapshot.badges.at(i));
        row.detail = std::move(snapshot.details.at(i));
        row.detail_tint = snapshot.detail_tints.at(i);
        row.menu = std::move(snapshot.menus.at(i));
        // Moved last, because the header and row keys above are formatted from it.
        row.item = std::move(key);
        rows.push_back(std::move(row));
    }
    return rows;
}

// Compares one position, so it is meaningful only while both snapshots list the same keys in the
// same order, and `i` must be valid in both. Keys, sections and menus are not compared.
template <NavKey K>
bool row_changed(const NavSnapshot<K>& old_values, const NavSnapshot<K>& new_values, std::size_t i) {
    return old_values.titles.at(i) != new_values.titles.at(i) || old_values.icons.at(i) != new_values.icons.at(i) ||
           old_values.tints.at(i) != new_values.tints.at(i) || old_values.badges.at(i) != new_values.badges.at(i) ||
           old_values.details.at(i) != new_values.details.at(i) ||
           old_values.detail_tints.at(i) != new_values.detail_tints.at(i);
}

// A declared page wins over one from a source, then comes the fallback, which receives the key
// itself, and last the empty view.
template <NavKey K>
AnyPieceBox destination_view(NavDestinations<K>& destinations, const K& key) {
    const std::string_view text = nav_key_text(key);
    // Copied out so no borrow is held while the factory builds.
    NavPageFactory produced = find_page(*destinations.dynamic.borrow(), text);
    if (auto declared = find_page(destinations.declared, text)) return (*declared)();
    if (produced) return (*produced)();
    if (destinations.fallback) return (*destinations.fallback)(key);
    return empty_view();
}

// Covers items from sources as well, running each source until a match is found. Among items with
// the same key text, one gated item is enough.
template <NavKey K>
bool is_gated(const NavDestinations<K>& destinations, std::string_view key_text) {
    return any_item<K>(destinations.entries, true, [&](const NavItem<K>& item) {
        return item.is_gated() && nav_key_text(item.key()) == key_text;
    });
}

// The first declared match wins. Sources are left out, so a key that only a source produces gives
// no title.
template <NavKey K>
std::optional<Text> title_for_key(const NavDestinations<K>& destinations, std::string_view key_text) {
    std::optional<Text> title;
    any_item<K>(destinations.entries, false, [&](const NavItem<K>& item) {
        if (nav_key_text(item.key()) != key_text) return false;
        title = item.title();
        return true;
    });
    return title;
}

AnyPieceBox empty_view() { return std::make_unique<EmptyView>(); }

// The two key types the sidebar serves; a macro, since explicit
// instantiations cannot be generated by a template.
#define KUV_NAV_ROWS_INSTANTIATE(K)                                                                                    \
    template std::shared_ptr<NavDestinations<K>> make_destinations(std::vector<NavEntry<K>>, NavFallback<K>);          \
    template NavSnapshot<K> collect_items(NavDestinations<K>&);                                                        \
    template std::vector<NavRow<K>> build_rows(NavSnapshot<K>);                                                        \
    template bool row_changed(const NavSnapshot<K>&, const NavSnapshot<K>&, std::size_t);                              \
    template AnyPieceBox destination_view(NavDestinations<K>&, const K&);                                              \
    template bool is_gated(const NavDestinations<K>&, std::string_view);                                               \
    template std::optional<Text> title_for_key(const NavDestinations<K>&, std::string_view);

// The templates above are defined only in this source file, so a further key type needs its own
// line here to link.
KUV_NAV_ROWS_INSTANTIATE(std::string)
KUV_NAV_ROWS_INSTANTIATE(std::optional<std::string>)
#undef KUV_NAV_ROWS_INSTANTIATE

} // namespace kuv::nav_sidebar
