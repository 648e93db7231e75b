// Row deltas merge into as few model splices as their order allows;
// deltas that do not fit the rows shown give no plan, and the list reloads.
#include "lists/splice_plan.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using kuv::Splice;
using kuv::SpliceKind;
using kuv::gtk::lists::plan_splices;
using kuv::gtk::lists::SpliceOp;

// Feeds plan_splices tables of row inserts, removals and moves and compares the list model
// operations it returns, or the missing plan when the deltas cannot be applied to the rows shown.
Splice insert(std::uint64_t at) { return {SpliceKind::Insert, at, 0}; }
Splice remove(std::uint64_t at) { return {SpliceKind::Delete, at, 0}; }
Splice move(std::uint64_t from, std::uint64_t to) { return {SpliceKind::Move, from, to}; }

TEST(SplicePlan, MergesNeighbouringDeltas) {
    struct Case {
        std::string name;
        std::vector<Splice> deltas;
        std::uint64_t shown, source;
        std::vector<SpliceOp> expected;
    };
    // An expected operation reads position, rows removed, rows added. Removing at 5 twice takes
    // two rows from 5, since the next row slides into the gap: {5, 2, 0}. An insert at 1 falls
    // inside a run of two at 0 and stays separate. Moving 0 to 3 removes first, so 3 is the end of
    // the remaining three rows.
    const std::vector<Case> cases{
        {"appends in order", {insert(0), insert(1), insert(2)}, 0, 3, {{0, 0, 3}}},
        {"inserts at the front", {insert(0), insert(0), insert(2)}, 0, 3, {{0, 0, 3}}},
        {"an insert inside the run", {insert(0), insert(0), insert(1)}, 0, 3, {{0, 0, 2}, {1, 0, 1}}},
        {"removals walking up", {remove(5), remove(4)}, 10, 8, {{4, 2, 0}}},
        {"removals at one place", {remove(5), remove(5)}, 10, 8, {{5, 2, 0}}},
        {"a move onto itself", {move(2, 2)}, 4, 4, {}},
        {"a move down", {move(0, 3)}, 4, 4, {{0, 1, 0}, {3, 0, 1}}},
        {"an insert after a removal", {remove(3), insert(3)}, 5, 5, {{3, 1, 0}, {3, 0, 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(plan_splices(c.deltas, c.shown, c.source), c.expected);
    }
}

TEST(SplicePlan, DeltasThatDoNotFitGiveNoPlan) {
    struct Case {
        std::string name;
        std::vector<Splice> deltas;
        std::uint64_t shown, source;
    };
    // With ten rows, 10 is the last valid insert position and 9 the last removable row. Removing
    // one of ten leaves 9, which contradicts a source of 10. The last case lies within its rows,
    // but 2^32 does not fit GListModel's 32-bit positions.
    const std::vector<Case> cases{
        {"an insert past the end", {insert(11)}, 10, 11},
        {"a removal past the end", {remove(10)}, 10, 9},
        {"a move from past the end", {move(4, 0)}, 4, 4},
        {"a result short of the source", {remove(0)}, 10, 10},
        {"a position beyond 32 bits", {insert(std::uint64_t{1} << 32)}, std::uint64_t{1} << 33, (std::uint64_t{1} << 33) + 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(plan_splices(c.deltas, c.shown, c.source), std::nullopt);
    }
}

} // namespace
