// Row deltas of a list turned into the few model splices that apply
// them: consecutive inserts and removals at one place merge into one
// splice, so a burst of edits costs as few model changes as possible.
#pragma once

#include <kuv/list/row_diff.hpp>

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace kuv::gtk::lists {

// One splice of the row count model: at `position`, `removed` rows go and
// `added` come.
struct SpliceOp {
    std::uint32_t position = 0;
    std::uint32_t removed = 0;
    std::uint32_t added = 0;
    friend bool operator==(const SpliceOp&, const SpliceOp&) = default;
};

// The splices that turn `shown` rows into `source` rows by the deltas;
// none when a delta does not fit the rows it meets or the result does not
// have the source's count, and the list must reload.
std::optional<std::vector<SpliceOp>> plan_splices(std::span<const Splice> deltas, std::uint64_t shown,
                                                  std::uint64_t source);

} // namespace kuv::gtk::lists
