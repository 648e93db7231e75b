#include <ostrel/model/fields.hpp>
#include <ostrel/model/vector_room.hpp>
#include <ostrel/navigation/destinations.hpp>

#include "navigation/visible_rows.hpp"
#include "scene/scene_private.hpp"

#include <kuv/base/utf8.hpp>

#include <algorithm>
#include <array>
#include <compare>
#include <iterator>
#include <numeric>
#include <optional>

namespace ostrel {

namespace {

bool mentions(std::string_view text, std::string_view needle) { return text.find(needle) != std::string_view::npos; }

// The folded search text with its bytes, worked out once per derivation.
struct Needle {
    explicit Needle(std::string_view folded) : text(folded), bytes(folded), by_bytes(detail::ByteSet::decides(folded)) {}
    std::string_view text;
    detail::ByteSet bytes;
    bool by_bytes = false;
};

// Whether an entry whose texts hold these bytes mentions the needle; its
// texts are read only when the bytes cannot tell.
bool mentions_needle(const detail::ByteSet& bytes, const detail::ListedDocument& listed, const Needle& needle) {
    if (needle.text.empty()) return true;
    if (!bytes.holds_all(needle.bytes)) return false;
    if (needle.by_bytes) return true;
    return listed.folded_title().mentions(needle.text) || listed.folded_body().mentions(needle.text) ||
           std::ranges::any_of(listed.tags(), [&](const std::string& tag) { return mentions(tag, needle.text); });
}

// Compared member by member; the first difference decides. Members a mode
// does not use stay false or empty. The id comes last, so no two rows tie.
struct RowKey {
    bool not_important = false;
    bool no_due_date = false;
    std::string_view due;
    detail::FoldedView title; // the folded display title
    std::string_view id;

    friend std::strong_ordering operator<=>(const RowKey&, const RowKey&) = default;
};

// The folded placeholder titles of blank-titled items, looked up once per
// kind and derivation (they follow the language).
class PlaceholderTitles {
public:
    std::string_view of(const Document& document) {
        auto& title = m_titles.at(static_cast<std::size_t>(document.kind));
        if (!title) title = detail::fold_text(display_title(document));
        return *title;
    }

private:
    std::array<std::optional<std::string>, 5> m_titles;
};

RowKey row_key(const detail::ListedDocument& listed, SortMode mode, PlaceholderTitles& placeholders) {
    RowKey key;
    if (mode == SortMode::Focus) key.not_important = !listed.starred;
    if (mode != SortMode::Title) {
        key.due = due(*listed.document);
        key.no_due_date = key.due.empty();
    }
    key.title = listed.blank_title ? detail::FoldedView{.text = placeholders.of(*listed.document), .lower_as_read = false}
                                   : listed.folded_title();
    key.id = listed.document->id;
    return key;
}

// Sorts the rows in place, computing each row's key once.
void sort_rows(std::vector<detail::RowEntry>& rows, SortMode mode) {
    PlaceholderTitles placeholders;
    std::vector<RowKey> keys;
    keys.reserve(rows.size());
    for (const detail::RowEntry row : rows) keys.push_back(row_key(*row, mode, placeholders));
    std::vector<std::size_t> order(rows.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::ranges::sort(order, [&](std::size_t a, std::size_t b) { return keys[a] < keys[b]; });
    std::vector<detail::RowEntry> sorted;
    sorted.reserve(with_room(rows.size()));
    for (std::size_t position : order) sorted.push_back(rows[position]);
    rows = std::move(sorted);
}

bool matches(const detail::ListedDocument& listed, const detail::RowQuery& query, const Needle& needle,
             const SharedDocuments& documents) {
    return in_destination(*listed.document, query.destination, documents, query.today) &&
           mentions_needle(listed.bytes, listed, needle);
}

// Adds one inserted row to the splices, joining the last run when it ends there.
void note_inserted(std::vector<kuv::RangeSplice>& splices, std::size_t position) {
    if (!splices.empty() && splices.back().removed == 0 && splices.back().position + splices.back().added == position)
        ++splices.back().added;
    else
        splices.push_back({position, 0, 1});
}

// Where the row belongs among rows already in order.
std::size_t place_of(const std::vector<detail::RowEntry>& rows, const detail::ListedDocument& row, SortMode mode) {
    PlaceholderTitles placeholders;
    const RowKey key = row_key(row, mode, placeholders);
    const auto place = std::ranges::lower_bound(rows, key, std::ranges::less(), [&](const detail::RowEntry listed) {
        return row_key(*listed, mode, placeholders);
    });
    return static_cast<std::size_t>(place - rows.begin());
}

// The matching ones among documents added together, in row order.
std::vector<detail::RowEntry> matching_sorted(const std::vector<detail::ListedRef>& added, const detail::RowQuery& query,
                                              const SharedDocuments& documents) {
    const Needle needle(query.needle);
    std::vector<detail::RowEntry> matching;
    for (const detail::ListedRef& listed : added) {
        if (matches(*listed, query, needle, documents)) matching.push_back(listed.get());
    }
    sort_rows(matching, query.mode);
    return matching;
}

// Where each of the joining rows, in row order, goes among the rows: each
// one's place is searched for past the last one's, so only the keys the
// searches look at are worked out.
std::vector<std::size_t> places_among(const std::vector<detail::RowEntry>& rows,
                                      const std::vector<detail::RowEntry>& joining, SortMode mode) {
    PlaceholderTitles placeholders;
    const auto key_of = [&](const detail::RowEntry row) { return row_key(*row, mode, placeholders); };
    std::vector<std::size_t> places;
    places.reserve(joining.size());
    auto next = rows.begin();
    for (const detail::RowEntry row : joining) {
        next = std::ranges::lower_bound(next, rows.end(), key_of(row), std::ranges::less(), key_of);
        places.push_back(static_cast<std::size_t>(next - rows.begin()));
    }
    return places;
}

std::vector<detail::RowEntry> all_matching(const detail::Listing& listing, const detail::RowQuery& query,
                                           const SharedDocuments& documents) {
    const Needle needle(query.needle);
    std::vector<detail::RowEntry> kept;
    for (const detail::ListedRef& listed : listing.entries()) {
        if (matches(*listed, query, needle, documents)) kept.push_back(listed.get());
    }
    sort_rows(kept, query.mode);
    return kept;
}

} // namespace

std::string search_needle(std::string_view search) { return detail::fold_text(kuv::utf8::trim(search)); }

namespace detail {

VisibleRows::VisibleRows(RowInputs inputs, std::shared_ptr<const Listing> listing)
    : m_inputs(std::move(inputs)), m_listing(std::move(listing)) {}

bool VisibleRows::narrows_last(const RowQuery& query) const {
    // A needle that holds the last one matches only rows the last one matched;
    // an equal needle re-derives, as the language may have changed.
    return m_query && m_version == m_listing->version() && query.destination == m_query->destination &&
           query.today == m_query->today && query.mode == m_query->mode && query.needle != m_query->needle &&
           mentions(query.needle, m_query->needle);
}

std::vector<kuv::RangeSplice> VisibleRows::keep_mentioning(std::string_view needle_text) {
    const Needle needle(needle_text);
    // The byte sets lie side by side: a letter typed reads no entry it drops.
    const auto dropped = [&](std::size_t row) { return !mentions_needle(m_bytes[row], *m_rows[row], needle); };
    std::size_t all_kept_before = 0;
    while (all_kept_before < m_rows.size() && !dropped(all_kept_before)) ++all_kept_before;
    if (all_kept_before == m_rows.size()) return {};
    // New rows, holding only the kept documents: the answered ones stay as they were.
    ItemRows::Builder shown;
    auto shown_row = m_shown.begin();
    for (std::size_t row = 0; row < all_kept_before; ++row) shown.push_back(*shown_row++);
    // Each run of dropped rows is one splice, at its place among the kept ones.
    std::vector<kuv::RangeSplice> splices{{all_kept_before, 1, 0}};
    std::size_t kept = all_kept_before;
    for (std::size_t row = kept + 1; row < m_rows.size(); ++row) {
        ++shown_row;
        if (!dropped(row)) {
            m_bytes[kept] = m_bytes[row];
            m_rows[kept++] = m_rows[row];
            shown.push_back(*shown_row);
        } else if (splices.back().position == kept) {
            ++splices.back().removed;
        } else {
            splices.push_back({kept, 1, 0});
        }
    }
    m_rows.resize(kept);
    m_bytes.resize(kept);
    m_shown = std::move(shown).build();
    return splices;
}

std::vector<kuv::RangeSplice> VisibleRows::apply_change(const ListingChange& change, const RowQuery& query,
                                                      const SharedDocuments& documents) {
    // The listed entry's address alone finds the row, among addresses side by side.
    const auto dropped = change.before ? std::ranges::find(m_rows, change.before.get()) : m_rows.end();
    if (change.before) ++m_changed_since_hold;
    const bool belongs = matches(*change.after, query, Needle(query.needle), documents);
    if (dropped == m_rows.end() && !belongs) return {};
    // New rows, sharing every chunk the change leaves alone: the answered ones stay as they were.
    std::vector<kuv::RangeSplice> splices;
    if (dropped != m_rows.end()) {
        const auto row = dropped - m_rows.begin();
        m_shown = m_shown.erased(static_cast<std::size_t>(row));
        m_rows.erase(m_rows.begin() + row);
        m_bytes.erase(m_bytes.begin() + row);
        splices.push_back({static_cast<std::size_t>(row), 1, 0});
    }
    if (belongs) {
        const std::size_t row = place_of(m_rows, *change.after, query.mode);
        m_rows.insert(m_rows.begin() + static_cast<std::ptrdiff_t>(row), change.after.get());
        m_bytes.insert(m_bytes.begin() + static_cast<std::ptrdiff_t>(row), change.after->bytes);
        m_shown = m_shown.inserted(row, change.after->document);
        splices.push_back({row, 0, 1});
    }
    // The same rows, held anew, so the hold does not keep replaced versions
    // without end; rare enough that its cost spreads thin over the changes.
    if (m_changed_since_hold > most_changed_in_hold) hold_rows();
    return splices;
}

std::vector<kuv::RangeSplice> VisibleRows::add_rows(const std::vector<ListedRef>& added, const RowQuery& query,
                                                  const SharedDocuments& documents) {
    std::vector<kuv::RangeSplice> splices;
    const std::vector<RowEntry> joining = matching_sorted(added, query, documents);
    if (joining.empty()) return splices;
    // The rows there were move in blocks and keep their bytes, so none of
    // them is read again: at many thousands of rows that reading, not the
    // moving, is what a join would cost.
    const std::vector<std::size_t> places = places_among(m_rows, joining, query.mode);
    insert_at_places(m_rows, places, [&](std::size_t n) { return joining[n]; });
    insert_at_places(m_bytes, places, [&](std::size_t n) { return joining[n]->bytes; });
    for (std::size_t n = 0; n < places.size(); ++n) note_inserted(splices, places[n] + n);
    show_added(splices);
    return splices;
}

void VisibleRows::show_added(const std::vector<kuv::RangeSplice>& splices) {
    // The rows there were keep their handles, so the holds they share stay
    // as they are; the added ones are held together.
    auto hold = std::make_shared<std::vector<DocumentRef>>();
    hold->reserve(std::accumulate(splices.begin(), splices.end(), std::size_t{0},
                                  [](std::size_t sum, const kuv::RangeSplice& splice) { return sum + splice.added; }));
    for (const kuv::RangeSplice& splice : splices) {
        for (std::size_t row = splice.position; row < splice.position + splice.added; ++row)
            hold->push_back(m_rows[row]->document);
    }
    ItemRows::Builder built;
    auto kept = m_shown.begin();
    auto joining = hold->begin();
    auto splice = splices.begin();
    for (std::size_t row = 0; row < m_rows.size(); ++row) {
        if (splice != splices.end() && row == splice->position + splice->added) ++splice;
        const bool added_here = splice != splices.end() && row >= splice->position;
        built.push_back(added_here ? DocumentRef(hold, (joining++)->get()) : *kept++);
    }
    m_shown = std::move(built).build();
}

void VisibleRows::take_rows(std::vector<RowEntry> rows) {
    m_rows = std::move(rows);
    m_bytes.clear();
    m_bytes.reserve(m_rows.capacity());
    for (const RowEntry row : m_rows) m_bytes.push_back(row->bytes);
}

void VisibleRows::replace_rows(std::vector<RowEntry> rows) {
    take_rows(std::move(rows));
    // The same rows stay the same value, so nothing that reads them runs again.
    const auto document_of = [](const RowEntry row) { return row->document.get(); };
    if (!std::ranges::equal(m_shown, m_rows, {}, &DocumentRef::get, document_of)) hold_rows();
}

void VisibleRows::hold_rows() {
    auto hold = std::make_shared<std::vector<DocumentRef>>();
    hold->reserve(m_rows.size());
    for (const RowEntry row : m_rows) hold->push_back(row->document);
    ItemRows::Builder built;
    for (const DocumentRef& document : *hold) built.push_back(DocumentRef(hold, document.get()));
    m_shown = std::move(built).build();
    m_changed_since_hold = 0;
}

ItemRows VisibleRows::derive() {
    RowQuery query{
        .destination = m_inputs.destination.get(),
        .needle = m_inputs.search.with([](const std::string& text) { return search_needle(text); }),
        .today = m_inputs.today.get(),
        .mode = m_inputs.sort.get(),
    };
    // The documents are read for the parents an item's place depends on; the
    // listing holds the same versions.
    const ItemRows before = m_shown;
    std::optional<std::vector<kuv::RangeSplice>> splices;
    m_inputs.documents.with([&](const SharedDocuments& documents) {
        if (narrows_last(query)) splices = keep_mentioning(query.needle);
        else if (m_query == query && m_listing->only_item_changed_since(m_version))
            splices = apply_change(m_listing->last_change(), query, documents);
        else if (m_query == query && m_listing->only_items_added_since(m_version))
            splices = add_rows(m_listing->last_change().added, query, documents);
        else replace_rows(all_matching(*m_listing, query, documents));
    });
    m_query = std::move(query);
    m_version = m_listing->version();
    if (!m_shown.is(before)) m_step = splices ? std::optional(Step{before.version(), std::move(*splices)}) : std::nullopt;
    return m_shown;
}

std::optional<std::vector<kuv::RangeSplice>> VisibleRows::splices_since(const ItemRows& earlier) const {
    if (!m_step || !earlier.is_version(m_step->from)) return std::nullopt;
    return m_step->splices;
}

std::optional<std::size_t> VisibleRows::position_of(std::string_view id) const {
    const RowEntry listed = m_listing->find(id);
    if (!m_query || !listed) return std::nullopt;
    const std::size_t place = place_of(m_rows, *listed, m_query->mode);
    if (place < m_rows.size() && m_rows[place] == listed) return place;
    // A blank title sorts as a placeholder that follows the language, so a
    // row may stand where the present language would not put it.
    const auto walked = std::ranges::find(m_rows, listed);
    if (walked == m_rows.end()) return std::nullopt;
    return static_cast<std::size_t>(walked - m_rows.begin());
}

} // namespace detail

} // namespace ostrel
