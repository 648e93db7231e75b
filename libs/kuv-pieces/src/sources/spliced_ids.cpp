/*
 * Applies range splices to a list of row ids, giving the new list with 0 for added rows, the
 * removed ids, and the positions of the added ones. In splice_ids a splice may start anywhere in
 * the list the earlier ones left, and Delete and Insert entries are written out, up to
 * max_splices; carry_ids_through makes one forward pass and writes no entries. Both answer nullopt
 * when a splice does not fit or the result is not new_count long. pair_moved_entry comes last,
 * once real ids have replaced the zeros.
 */
#include <kuv/pieces/detail/spliced_ids.hpp>

#include <iterator>

namespace kuv::detail {

namespace {

// The earlier added entries after one more splice: those it removed go, those after it shift.
void shift_added(std::vector<std::size_t>& added, const RangeSplice& splice) {
    std::vector<std::size_t> kept;
    for (const std::size_t position : added) {
        // With added {2, 5} and a splice at 3 that removes 1 and adds 2, 2 stays and 5 becomes 5 -
        // 1 + 2 = 6.
        if (position < splice.position) kept.push_back(position);
        else if (position >= splice.position + splice.removed) kept.push_back(position - splice.removed + splice.added);
    }
    added = std::move(kept);
}

bool fits(const SplicedIds& spliced, const RangeSplice& splice) {
    const std::size_t count = spliced.ids.size();
    // The position is checked first, so count - splice.position cannot wrap below zero.
    return splice.position <= count && splice.removed <= count - splice.position &&
           spliced.entries.size() + splice.removed + splice.added <= max_splices;
}

} // namespace

bool longer_than_reload(std::span<const RangeSplice> splices) {
    std::size_t entries = 0;
    for (const RangeSplice& splice : splices) {
        entries += splice.removed + splice.added;
        if (entries > max_splices) return true;
    }
    return false;
}

std::optional<SplicedIds> splice_ids(std::vector<std::uint64_t> ids, std::span<const RangeSplice> splices,
                                     std::size_t new_count) {
    SplicedIds spliced{std::move(ids), {}, {}, {}};
    for (const RangeSplice& splice : splices) {
        if (!fits(spliced, splice)) return std::nullopt;
        const auto first = spliced.ids.begin() + static_cast<std::ptrdiff_t>(splice.position);
        const auto past = first + static_cast<std::ptrdiff_t>(splice.removed);
        spliced.removed.insert(spliced.removed.end(), first, past);
        // The insertion uses the iterator erase returns, because first and past are invalid by
        // then; the removed ids had to be copied out before.
        spliced.ids.insert(spliced.ids.erase(first, past), splice.added, 0);
        // Runs before this splice's own positions are pushed, or those would be shifted as well.
        shift_added(spliced.added, splice);
        // Deletes repeat one position because the rows behind close up: removing 2 at 3 gives
        // Delete 3 twice, while adding 2 there gives Insert 3 and Insert 4.
        for (std::size_t n = 0; n < splice.removed; ++n) spliced.entries.push_back({SpliceKind::Delete, splice.position, 0});
        for (std::size_t n = 0; n < splice.added; ++n) {
            spliced.entries.push_back({SpliceKind::Insert, splice.position + n, 0});
            spliced.added.push_back(splice.position + n);
        }
    }
    if (spliced.ids.size() != new_count) return std::nullopt;
    return spliced;
}

std::optional<SplicedIds> carry_ids_through(std::span<const std::uint64_t> ids, std::span<const RangeSplice> splices,
                                            std::size_t new_count) {
    SplicedIds spliced;
    spliced.ids.reserve(new_count);
    // The rows before `old` are carried, removed or passed by an earlier
    // splice; those from it on are where the earlier splices left them.
    std::size_t old = 0;
    for (const RangeSplice& splice : splices) {
        // The output only grows at its end, so a splice that starts inside what is already written
        // cannot be applied here.
        if (splice.position < spliced.ids.size()) return std::nullopt;
        const std::size_t kept = splice.position - spliced.ids.size();
        if (kept > ids.size() - old || splice.removed > ids.size() - old - kept) return std::nullopt;
        spliced.ids.insert(spliced.ids.end(), ids.begin() + static_cast<std::ptrdiff_t>(old),
                           ids.begin() + static_cast<std::ptrdiff_t>(old + kept));
        old += kept;
        spliced.removed.insert(spliced.removed.end(), ids.begin() + static_cast<std::ptrdiff_t>(old),
                               ids.begin() + static_cast<std::ptrdiff_t>(old + splice.removed));
        old += splice.removed;
        for (std::size_t n = 0; n < splice.added; ++n) {
            spliced.added.push_back(spliced.ids.size());
            spliced.ids.push_back(0);
        }
    }
    spliced.ids.insert(spliced.ids.end(), ids.begin() + static_cast<std::ptrdiff_t>(old), ids.end());
    if (spliced.ids.size() != new_count) return std::nullopt;
    return spliced;
}

void pair_moved_entry(SplicedIds& spliced) {
    const auto& entries = spliced.entries;
    // Only a lone Delete followed by a lone Insert can be a move. From {7, 8, 9} to {8, 9, 7} the
    // entries Delete 0 and Insert 2 become Move 0 to 2, the target being counted after the
    // removal.
    if (entries.size() != 2 || entries[0].kind != SpliceKind::Delete || entries[1].kind != SpliceKind::Insert) return;
    if (spliced.removed.front() != spliced.ids[spliced.added.front()]) return;
    const std::uint64_t from = entries[0].first, to = entries[1].first;
    spliced.entries.clear();
    if (from != to) spliced.entries.push_back({SpliceKind::Move, from, to});
}

} // namespace kuv::detail
