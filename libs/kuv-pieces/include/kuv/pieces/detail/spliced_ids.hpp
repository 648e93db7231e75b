// A List's row ids carried through the splices its source told: the ids of
// removed items go, room is made for the added ones, and the same change is
// written as the single-entry splices the native list applies. Only the
// added items are left to key, so the work follows the change.
#pragma once

#include <kuv/list/row_diff.hpp>
#include <kuv/pieces/range_splice.hpp>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace kuv::detail {

struct SplicedIds {
    // The new ids; the entries at `added` are still to be keyed.
    std::vector<std::uint64_t> ids;
    // Where the added items stand in the new rows.
    std::vector<std::size_t> added;
    // The ids removed, in the order of the splices.
    std::vector<std::uint64_t> removed;
    // The change as the native list applies it, in row positions.
    std::vector<Splice> entries;
};

// Whether the splices change more rows than a reload costs.
bool longer_than_reload(std::span<const RangeSplice> splices);

// None when a splice does not fit the rows it meets, the rows end with
// another count than `new_count`, or the change is longer than a reload.
std::optional<SplicedIds> splice_ids(std::vector<std::uint64_t> ids, std::span<const RangeSplice> splices,
                                     std::size_t new_count);

// The ids carried in one pass through splices too long for the list to
// apply, so the list reloads (the entries stay empty): each splice must
// start at or past the rows the one before it added, as a merge of sorted
// rows tells them. None when one does not, or the rows do not fit.
std::optional<SplicedIds> carry_ids_through(std::span<const std::uint64_t> ids, std::span<const RangeSplice> splices,
                                            std::size_t new_count);

// Once the added entries are keyed: one item taken out and put back with
// the same id is a move (or nothing, at its old place), not a new row.
void pair_moved_entry(SplicedIds& spliced);

} // namespace kuv::detail
