// Entries kept in one vector sorted by the id each one names, in place of a
// tree map: a map node costs four pointers and an allocation per entry,
// which for thousands of held documents is most of what holding them costs.
// A lookup is a binary search; one insertion moves the entries after it
// (a few microseconds at 10,000), and many arrive together through `merge`,
// which moves only the entries above the lowest of them.
//
//   std::vector<DocumentRef> held;
//   const auto id_of = [](const DocumentRef& document) -> std::string_view { return document->id; };
//   sorted_by_id::merge(held, std::move(read), id_of, sorted_by_id::OnHeld::Keep);
#pragma once

#include <ostrel/model/vector_room.hpp>

#include <algorithm>
#include <cstddef>
#include <functional>
#include <string_view>
#include <utility>
#include <vector>

namespace ostrel::sorted_by_id {

// Where the entry with the id stands, or would stand.
template <class Entries, class IdOf>
[[nodiscard]] auto place_of(Entries& entries, std::string_view id, IdOf id_of) {
    return std::ranges::lower_bound(entries, id, std::less<>(), [&](const auto& entry) { return std::string_view(id_of(entry)); });
}

// The entry with the id; `entries.end()` without one.
template <class Entries, class IdOf>
[[nodiscard]] auto find(Entries& entries, std::string_view id, IdOf id_of) {
    const auto place = place_of(entries, id, id_of);
    return place != entries.end() && std::string_view(id_of(*place)) == id ? place : entries.end();
}

template <class Entry>
void insert(std::vector<Entry>& entries, typename std::vector<Entry>::iterator place, Entry entry) {
    if (entries.size() == entries.capacity()) {
        const auto offset = place - entries.begin();
        entries.reserve(with_room(entries.size() + 1));
        place = entries.begin() + offset;
    }
    entries.insert(place, std::move(entry));
}

// What a merge does with an entry whose id is held already (or comes
// earlier among those merged in): keeps the first, or takes the later.
enum class OnHeld : bool { Keep, Replace };

// Files `incoming`, in any order, among the sorted `entries`; the same as
// inserting them one by one in their order. Answers, in that order, whether
// each one is held afterwards. The new entries are put in place, so only the
// held entries above the lowest new id move, and a large vector is not
// copied for each few that join it.
template <class Entry, class IdOf>
std::vector<bool> merge(std::vector<Entry>& entries, std::vector<Entry> incoming, IdOf id_of, OnHeld on_held) {
    const auto id = [&](const Entry& entry) { return std::string_view(id_of(entry)); };
    std::vector<std::size_t> order(incoming.size());
    for (std::size_t n = 0; n < order.size(); ++n) order[n] = n;
    std::ranges::stable_sort(order, std::less<>(), [&](std::size_t n) { return id(incoming[n]); });
    std::vector<bool> filed(incoming.size(), false);
    // One per id among the incoming: the first, or the last.
    std::vector<std::size_t> chosen;
    chosen.reserve(order.size());
    for (const std::size_t n : order) {
        if (!chosen.empty() && id(incoming[chosen.back()]) == id(incoming[n])) {
            if (on_held == OnHeld::Replace) chosen.back() = n;
            continue;
        }
        chosen.push_back(n);
    }
    // Those held already are kept or replaced where they stand; the rest are
    // new, and their places ascend with their ids.
    std::vector<std::size_t> added;
    std::vector<std::size_t> places;
    for (const std::size_t n : chosen) {
        const std::string_view coming = id(incoming[n]);
        const auto place = place_of(entries, coming, id_of);
        if (place == entries.end() || id(*place) != coming) {
            added.push_back(n);
            places.push_back(static_cast<std::size_t>(place - entries.begin()));
        } else if (on_held == OnHeld::Replace) {
            *place = std::move(incoming[n]);
            filed[n] = true;
        }
    }
    insert_at_places(entries, places, [&](std::size_t k) { return std::move(incoming[added[k]]); });
    for (const std::size_t n : added) filed[n] = true;
    return filed;
}

} // namespace ostrel::sorted_by_id
