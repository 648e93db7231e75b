#include <ostrel/navigation/destinations.hpp>

#include "scene/scene_private.hpp"

#include <kuv/base/utf8.hpp>
#include <kuv/persistence/fold.hpp>

#include <algorithm>
#include <numeric>

namespace ostrel {

namespace {

bool mentions(std::string_view text, std::string_view needle) { return text.find(needle) != std::string_view::npos; }

} // namespace

std::string search_needle(std::string_view search) {
    return kuv::persistence::fold_case(kuv::utf8::trim(search));
}

bool matches_filter(const Document& document, std::string_view destination, const Documents& documents,
                    std::string_view today, std::string_view needle) {
    if (!document.in_destination(destination, documents, today)) return false;
    if (needle.empty()) return true;
    if (mentions(kuv::persistence::fold_case(document.get("title")), needle)) return true;
    if (mentions(kuv::persistence::fold_case(document.get("body")), needle)) return true;
    // Stored tag names are lower case already.
    const auto tags = document.tags();
    return std::ranges::any_of(tags, [&](const std::string& tag) { return mentions(tag, needle); });
}

SortKey sort_key(const Document& document, SortMode mode) {
    SortKey key;
    if (mode == SortMode::Focus) key.not_important = document.get("star") != "1";
    if (mode != SortMode::Title) {
        key.due = document.get("due");
        key.no_due_date = key.due.empty();
    }
    key.title = kuv::persistence::fold_case(display_title(document));
    key.id = document.id;
    return key;
}

void sort_items(std::vector<Document>& rows, SortMode mode) {
    std::vector<SortKey> keys;
    keys.reserve(rows.size());
    for (const Document& row : rows) keys.push_back(sort_key(row, mode));
    // The position breaks ties, which keeps the order total and the sort stable.
    std::vector<std::size_t> order(rows.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::ranges::sort(order, [&](std::size_t a, std::size_t b) {
        if (auto by_key = keys[a] <=> keys[b]; by_key != 0) return by_key < 0;
        return a < b;
    });
    std::vector<Document> sorted;
    sorted.reserve(rows.size());
    for (std::size_t position : order) sorted.push_back(std::move(rows[position]));
    rows = std::move(sorted);
}

namespace detail {

std::vector<Document> derive_visible_items(const kuv::Signal<std::optional<std::string>>& destination,
                                           const kuv::Signal<std::string>& search, const kuv::Signal<std::string>& today,
                                           const kuv::Signal<SortMode>& sort, const kuv::Signal<Documents>& documents) {
    // Every read tracked, in this order: destination, search, today, sort, documents.
    const std::string place = destination.get().value_or(std::string());
    const std::string needle = search.with([](const std::string& text) { return search_needle(text); });
    const std::string date = today.get();
    const SortMode mode = sort.get();
    std::vector<Document> rows = documents.with([&](const Documents& all) {
        std::vector<Document> kept;
        for (const auto& [id, document] : all) {
            if (matches_filter(document, place, all, date, needle)) kept.push_back(document);
        }
        return kept;
    });
    if (rows.size() >= 2) sort_items(rows, mode);
    return rows;
}

std::vector<std::size_t> count_smart_lists(const kuv::Signal<Documents>& documents, const kuv::Signal<std::string>& today) {
    const std::string date = today.get();
    return documents.with([&](const Documents& all) {
        std::vector<std::size_t> counts(smart_list_count, 0);
        for (const auto& [id, document] : all) {
            for (std::size_t position = 0; position < smart_list_count; ++position)
                counts[position] += document.in_destination(smart_list_destination(position), all, date) ? 1 : 0;
        }
        return counts;
    });
}

} // namespace detail

std::vector<Document> Scene::visible_items() const { return visible.get(); }

std::size_t destination_count(const Scene& scene, std::string_view destination) {
    const std::string date = scene.today.get();
    return scene.documents.with([&](const Documents& all) {
        return static_cast<std::size_t>(std::ranges::count_if(all, [&](const auto& entry) {
            return entry.second.in_destination(destination, all, date);
        }));
    });
}

} // namespace ostrel
