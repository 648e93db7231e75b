// The item list's rows as the scene's memo derives them: the destination's
// items that, for a non-empty needle, mention it in their title, notes or
// tag names; ordered by importance (Focus only), then by due date with dated
// items first (not by Title), then by folded display title, then by id.
//
// The derivation remembers its last result: a search text that extends the
// last one narrows the last rows (already in order) instead of walking and
// sorting every document again, and a change of one document moves, adds or
// drops its one row. Each such step is kept as the splices from the rows
// before it, so the list that shows them does work in proportion to the
// change. The rows it answers are shared, never changed once answered: a
// change makes new ones that share every chunk of rows it leaves alone, and
// a derivation that changes nothing answers the same ones, so what reads
// them does not run again.
#pragma once

#include "navigation/listing.hpp"

#include <ostrel/navigation/destination.hpp>

#include <kuv/pieces/range_splice.hpp>
#include <kuv/reactive/signal.hpp>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ostrel::detail {

// The scene's signals the rows depend on.
struct RowInputs {
    kuv::Signal<Destination> destination;
    kuv::Signal<std::string> search;
    kuv::Signal<std::string> today;
    kuv::Signal<SortMode> sort;
    kuv::Signal<SharedDocuments> documents;
};

// A row's listing entry, held by the listing, not by the row: the rows keep
// no count of their own. An entry is valid while the listing holds it, which
// is at the version the rows were made at and, for the entry a change
// replaced, while that change is the last one (it holds the entry before);
// the rows are read only then, and derived again from the listing otherwise.
using RowEntry = const ListedDocument*;

// How many documents may change under the rows' hold (which keeps their
// old versions) before the rows are held anew.
inline constexpr std::size_t most_changed_in_hold = 2048;

// What one derivation of the rows was asked for.
struct RowQuery {
    Destination destination;
    std::string needle;
    std::string today;
    SortMode mode = SortMode::Focus;

    friend bool operator==(const RowQuery&, const RowQuery&) = default;
};

class VisibleRows {
public:
    VisibleRows(RowInputs inputs, std::shared_ptr<const Listing> listing);

    // Every read tracked, in this order: destination, search, today, sort, documents.
    [[nodiscard]] ItemRows derive();

    // The splices from `earlier` to the rows last answered, when `earlier`
    // is what the derivation before that answered and the last one made
    // its rows step by step; none otherwise.
    [[nodiscard]] std::optional<std::vector<kuv::RangeSplice>> splices_since(const ItemRows& earlier) const;

    // Where the document's current entry stands among the rows last
    // derived; none when it is not among them.
    [[nodiscard]] std::optional<std::size_t> position_of(std::string_view id) const;

private:
    // Whether the last rows, filtered by the new needle, are the answer.
    [[nodiscard]] bool narrows_last(const RowQuery& query) const;
    // These three answer the splices they made.
    std::vector<kuv::RangeSplice> keep_mentioning(std::string_view needle);
    // Takes the changed document's old version out and puts its new one, when
    // it belongs, where the order wants it.
    std::vector<kuv::RangeSplice> apply_change(const ListingChange& change, const RowQuery& query,
                                             const SharedDocuments& documents);
    // Documents added together join the rows where the order wants them.
    std::vector<kuv::RangeSplice> add_rows(const std::vector<ListedRef>& added, const RowQuery& query,
                                         const SharedDocuments& documents);
    void replace_rows(std::vector<RowEntry> rows);
    // Makes the rows these, with their search bytes.
    void take_rows(std::vector<RowEntry> rows);
    // The shown rows for rows just merged in at the splices.
    void show_added(const std::vector<kuv::RangeSplice>& splices);
    // Answers `m_rows` as new shown rows whose handles share one count: a
    // hold of their documents, so copying or dropping rows (a letter typed,
    // old rows let go) counts on one hot counter instead of once per document.
    void hold_rows();

    RowInputs m_inputs;
    std::shared_ptr<const Listing> m_listing;
    std::optional<RowQuery> m_query;
    std::uint64_t m_version = 0;
    std::vector<RowEntry> m_rows;
    // The search bytes of `m_rows`, in step with them.
    std::vector<ByteSet> m_bytes;
    // The documents of `m_rows`, in step with them: what a derivation answers.
    ItemRows m_shown;
    // Documents changed since the rows were last held: their old versions
    // stay in the hold while a row made from it lives.
    std::size_t m_changed_since_hold = 0;
    // The last derivation's splices, from the rows it replaced.
    struct Step {
        std::weak_ptr<const void> from;
        std::vector<kuv::RangeSplice> splices;
    };
    std::optional<Step> m_step;
};

} // namespace ostrel::detail
