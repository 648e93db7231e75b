/*
 * Turns the documents into the sidebar's sorted list rows and picks each row's tint. Each live
 * list is first paired with the group it belongs under, then the rows are sorted, and only then
 * are the group openings marked, since that step compares neighbours.
 */
#include "list_entries.hpp"

#include <ostrel/model/fields.hpp>
#include <ostrel/navigation/destinations.hpp>

#include <kuv/localization/lookup.hpp>

#include <algorithm>
#include <array>
#include <tuple>
#include <utility>

namespace ostrel::sidebar {

namespace {

// The group a list is shown under: its title and id.
std::pair<std::string, std::string> group_of(const Document& list, const SharedDocuments& documents) {
    const auto parent = documents.find(parent_id(list));
    if (parent != documents.end() && parent->second->kind == DocumentKind::Group && !is_trashed(*parent->second)) {
        return {display_title(*parent->second), parent->second->id};
    }
    // The empty id keeps these lists apart from a real group that happens to have the same title.
    return {kuv::localization::localize("lists"), std::string()};
}

} // namespace

std::vector<ListEntry> list_entries(const SharedDocuments& documents) {
    std::vector<ListEntry> entries;
    for (const auto& [id, held] : documents) {
        const Document& document = *held;
        if (document.kind != DocumentKind::List || is_trashed(document)) continue;
        auto [group_title, group_id] = group_of(document, documents);
        entries.push_back(ListEntry{std::move(group_title), std::move(group_id), display_title(document),
                                    std::string(id), std::string(color(document)), false});
    }
    const auto order = [](const ListEntry& entry) {
        // Title comes before id so groups read alphabetically, while the id keeps two groups of
        // one title from interleaving. The tuple holds references, so comparing copies no strings.
        return std::tie(entry.group_title, entry.group_id, entry.title, entry.id, entry.color);
    };
    std::ranges::sort(entries, [&](const ListEntry& a, const ListEntry& b) { return order(a) < order(b); });
    for (std::size_t i = 0; i < entries.size(); ++i) {
        // Ids are compared, not titles: with group ids a, a, b, all titled "Home", the first and
        // third rows open a group.
        entries[i].opens_group = i == 0 || entries[i - 1].group_id != entries[i].group_id;
    }
    return entries;
}

kuv::Rgba list_tint(std::string_view color) {
    static constexpr std::array<std::pair<std::string_view, kuv::Rgba>, 5> tints{{
        {"mint", kuv::Rgba::from_bytes(0x24, 0x87, 0x72)},
        {"blue", kuv::Rgba::from_bytes(0x39, 0x79, 0xB8)},
        {"rose", kuv::Rgba::from_bytes(0xC4, 0x59, 0x72)},
        {"amber", kuv::Rgba::from_bytes(0xBD, 0x70, 0x1B)},
        {"slate", kuv::Rgba::from_bytes(0x73, 0x83, 0x96)},
    }};
    for (const auto& [name, tint] : tints) {
        if (name == color) return tint;
    }
    return kuv::Rgba::from_bytes(0x79, 0x65, 0xBE);
}

} // namespace ostrel::sidebar
