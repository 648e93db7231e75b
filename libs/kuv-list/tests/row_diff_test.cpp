/*
 * Checks the two steps of updating a list whose rows changed: diff_rows turns an old and a new key
 * sequence into splices, or gives no value when the list has to reload, and list_diff_and_apply
 * brings a list node up to date. The first is tested by replaying its splices over the old
 * sequence and comparing the result with the new one. For the second, change_to() swaps the
 * fixture's keys and sections before the call, so the driver's callbacks already answer for the
 * new rows while the update runs.
 */
#include <kuv/tree/testing/core_fixture.hpp>

#include <kuv/core/node_creation.hpp>
#include <kuv/core/tree_ops.hpp>
#include <kuv/list/list_ops.hpp>
#include <kuv/list/tree_ops.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <unordered_set>

namespace kuv::testing {
namespace {

// Marks an inserted entry, since a splice carries a position but no identity. It is the largest
// 64-bit value, which the ids counted up from 1 in these tests don't reach.
constexpr std::uint64_t placeholder = ~std::uint64_t{0};

// Replays the splices strictly in order: each position refers to the sequence as the splices
// before it left it, not to the original one.
std::vector<std::uint64_t> apply(std::vector<std::uint64_t> sequence, const std::vector<Splice>& splices) {
    for (const Splice& splice : splices) {
        switch (splice.kind) {
        case SpliceKind::Insert:
            // An insert may be at size(), which appends. A delete or the start of a move must name
            // an existing entry, hence the stricter check there.
            EXPECT_LE(splice.first, sequence.size());
            sequence.insert(sequence.begin() + static_cast<std::ptrdiff_t>(splice.first), placeholder);
            break;
        case SpliceKind::Delete:
            EXPECT_LT(splice.first, sequence.size());
            sequence.erase(sequence.begin() + static_cast<std::ptrdiff_t>(splice.first));
            break;
        case SpliceKind::Move: {
            EXPECT_LT(splice.first, sequence.size());
            const std::uint64_t moved = sequence[splice.first];
            sequence.erase(sequence.begin() + static_cast<std::ptrdiff_t>(splice.first));
            // The destination counts in the sequence with the moved entry already taken out. Move
            // 0 to 1 on {1, 2, 3} first leaves {2, 3} and then gives {2, 1, 3}.
            EXPECT_LE(splice.second, sequence.size());
            sequence.insert(sequence.begin() + static_cast<std::ptrdiff_t>(splice.second), moved);
            break;
        }
        }
    }
    return sequence;
}

// Applying the splices to the old sequence gives the new one, with new
// entries exactly where the new sequence has identities the old one lacks.
void expect_splices_rebuild(const std::vector<std::uint64_t>& before, const std::vector<std::uint64_t>& after,
                            const std::vector<Splice>& splices) {
    const std::unordered_set<std::uint64_t> old_ids(before.begin(), before.end());
    const auto result = apply(before, splices);
    ASSERT_EQ(result.size(), after.size());
    for (std::size_t i = 0; i < after.size(); ++i) {
        // An id present before must still be there as itself. Deleting and inserting a surviving
        // row would leave a placeholder in its place and fail here, so such rows have to be kept
        // or moved.
        if (old_ids.contains(after[i]))
            ASSERT_EQ(result[i], after[i]) << "position " << i;
        else
            ASSERT_EQ(result[i], placeholder) << "position " << i;
    }
}

struct Edits {
    std::size_t inserts, deletes, moves;
};

// Applies random deletes, then moves, then inserts. With the deletes first, no new row is removed
// again, so the inserts and deletes are real differences. A move may put a row back where it was.
// The caller's next_id goes on counting across calls, so a new row never repeats an old id.
std::vector<std::uint64_t> edited(std::vector<std::uint64_t> rows, Edits edits, std::mt19937_64& random,
                                  std::uint64_t& next_id) {
    // The upper bound is included, so picking an existing row passes size() - 1 and picking an
    // insertion point passes size(), which allows the end.
    auto position = [&](std::size_t size) { return std::uniform_int_distribution<std::size_t>(0, size)(random); };
    for (std::size_t i = 0; i < edits.deletes && !rows.empty(); ++i)
        rows.erase(rows.begin() + static_cast<std::ptrdiff_t>(position(rows.size() - 1)));
    for (std::size_t i = 0; i < edits.moves && rows.size() > 1; ++i) {
        const std::size_t from = position(rows.size() - 1);
        const std::uint64_t moved = rows[from];
        rows.erase(rows.begin() + static_cast<std::ptrdiff_t>(from));
        rows.insert(rows.begin() + static_cast<std::ptrdiff_t>(position(rows.size())), moved);
    }
    for (std::size_t i = 0; i < edits.inserts; ++i)
        rows.insert(rows.begin() + static_cast<std::ptrdiff_t>(position(rows.size())), next_id++);
    return rows;
}

TEST(DiffRows, RandomEditsRebuildTheNewSequence) {
    // The fixed seed repeats the same edits on each run with the same standard library, so a
    // failing round named by the trace can be reproduced.
    std::mt19937_64 random(7);
    std::uint64_t next_id = 1;
    for (const std::size_t size : {1, 2, 10, 300, 2000}) {
        for (const Edits edits : {Edits{1, 0, 0}, Edits{0, 1, 0}, Edits{0, 0, 1}, Edits{3, 3, 3}, Edits{40, 20, 30},
                                  Edits{150, 150, 100}}) {
            for (int round = 0; round < 5; ++round) {
                SCOPED_TRACE(::testing::Message() << "size " << size << " edits " << edits.inserts << "/"
                                                << edits.deletes << "/" << edits.moves << " round " << round);
                std::vector<std::uint64_t> before(size);
                for (auto& id : before) id = next_id++;
                const auto after = edited(before, edits, random, next_id);
                const auto diff = diff_rows(before, after);
                // Happens for a single row that is deleted with nothing inserted. An emptied list
                // gets no splices but a reload.
                if (after.empty()) {
                    EXPECT_FALSE(diff.has_value());
                    continue;
                }
                ASSERT_TRUE(diff.has_value()) << "at most 500 operations splice";
                EXPECT_LE(diff->size(), max_splices);
                expect_splices_rebuild(before, after, *diff);
            }
        }
    }
}

TEST(DiffRows, MoreThanTheLimitReloads) {
    std::mt19937_64 random(11);
    std::uint64_t next_id = 1;
    // Each case adds up to 600 edits. The last has 300 inserts and 300 deletes, either of which
    // would fit alone, so it shows that the limit holds for their sum.
    for (const Edits edits : {Edits{600, 0, 0}, Edits{0, 600, 0}, Edits{300, 300, 0}}) {
        std::vector<std::uint64_t> before(2000);
        for (auto& id : before) id = next_id++;
        EXPECT_FALSE(diff_rows(before, edited(before, edits, random, next_id)).has_value());
    }
}

TEST(DiffRows, CommonCases) {
    const std::vector<std::uint64_t> rows{1, 2, 3};
    // Equal sequences give an empty list of splices, which is not the same as no value: nothing to
    // do, rather than reload.
    EXPECT_EQ(diff_rows(rows, rows), std::vector<Splice>{});
    EXPECT_FALSE(diff_rows({}, rows).has_value());
    EXPECT_FALSE(diff_rows(rows, {}).has_value());
    EXPECT_EQ(diff_rows(rows, std::vector<std::uint64_t>{2, 1, 3}), (std::vector{Splice{SpliceKind::Move, 0, 1}}));
    EXPECT_FALSE(diff_rows(rows, std::vector<std::uint64_t>{1, 2, 3, 4, 4}).has_value()) << "repeated new key";
    EXPECT_FALSE(diff_rows(std::vector<std::uint64_t>{1, 1}, std::vector<std::uint64_t>{1}).has_value())
        << "repeated old key";
    // Going from {1, 2, 3} to {3} deletes position 1 and then 0. From the back, a delete doesn't
    // shift the positions still to be deleted.
    EXPECT_EQ(diff_rows(rows, std::vector<std::uint64_t>{3}),
              (std::vector{Splice{SpliceKind::Delete, 1, 0}, Splice{SpliceKind::Delete, 0, 0}}))
        << "deletes come in descending order";
}

TEST(DiffRows, AppendsUpToTheLimit) {
    std::vector<std::uint64_t> before{1, 2};
    std::vector<std::uint64_t> after = before;
    for (std::uint64_t id = 100; after.size() < 2 + 512; ++id) after.push_back(id);
    const auto diff = diff_rows(before, after);
    ASSERT_TRUE(diff.has_value());
    // Each insert is at position 2, right after the two old rows, and pushes the earlier inserts
    // to the right. With one more row, 513 inserts would be needed and the diff gives up.
    EXPECT_EQ(*diff, std::vector<Splice>(512, Splice{SpliceKind::Insert, 2, 0}));
    after.push_back(99999);
    EXPECT_FALSE(diff_rows(before, after).has_value());
}

// Rows kept by a test and a list node configured with them; the cells it
// shows record the rows they are pointed at.
class ApplyRowsTest : public CoreTest {
protected:
    // The adjust function runs before list_configure, so what it adds to the driver, such as
    // sections or an empty view, is there when the list first reads its rows.
    void configure(std::function<void(ListDriver&)> adjust = {}) {
        list = create_child(root, "kuv.list", AnyValue{});
        auto driver = std::make_shared<ListDriver>();
        driver->row_count = [this] { return keys.size(); };
        driver->row_key = [this](std::uint64_t row) { return keys.at(row); };
        driver->row_builder = [this](std::uint64_t, NodeId) {
            return CellContent{create_owner(), std::make_shared<const CellRebind>(
                                                   [this](std::uint64_t row) { rebound.push_back(row); })};
        };
        if (adjust) adjust(*driver);
        tree::list_configure(list, driver);
    }
    // The native list shows the entries at these positions.
    void show(std::initializer_list<std::uint64_t> positions) {
        for (std::uint64_t position : positions) sim().config.build_cell(position, std::make_shared<int>(0));
        // Forgets the measurements made while building the cells, so that later checks see just
        // those caused by the update.
        sim().measured_cells.clear();
    }
    RowUpdateResult change_to(std::vector<std::uint64_t> next, std::vector<std::uint64_t> next_sections = {}) {
        const auto previous = keys;
        const auto previous_sections = sections;
        keys = std::move(next);
        sections = std::move(next_sections);
        // Both sides are described as sectioned if either has sections. The one without them then
        // passes an empty span instead of no value.
        const bool sectioned = !sections.empty() || !previous_sections.empty();
        // The spans only point into the vectors, so the old rows and sections are copied into
        // locals that live until the call returns.
        RowSet old_rows{previous, sectioned ? std::optional(std::span<const std::uint64_t>(previous_sections))
                                            : std::nullopt};
        RowSet new_rows{keys, sectioned ? std::optional(std::span<const std::uint64_t>(sections)) : std::nullopt};
        return list_diff_and_apply(list, old_rows, new_rows);
    }
    HeadlessTree::ListSim& sim() { return *headless->list_sim(list); }

    NodeId list;
    std::vector<std::uint64_t> keys;
    std::vector<std::uint64_t> sections;
    std::vector<std::uint64_t> rebound;
};

TEST_F(ApplyRowsTest, NotAListDoesNothing) {
    keys = {1};
    EXPECT_EQ(list_diff_and_apply(root, {keys, {}}, {keys, {}}).code, RowUpdate::Nothing);
}

TEST_F(ApplyRowsTest, UnchangedRowsSendNothingAndRebindInPlace) {
    keys = {1, 2};
    configure();
    show({1});
    EXPECT_EQ(change_to({1, 2}).code, RowUpdate::Nothing);
    EXPECT_EQ(rebound, std::vector<std::uint64_t>{1});
    // The two recorders count differently: rebound holds the row's position, 1, and measured_cells
    // holds the entry's identity, here key 2.
    EXPECT_EQ(sim().measured_cells, std::vector<std::uint64_t>{2});
}

TEST_F(ApplyRowsTest, FromEmptyReloads) {
    configure();
    EXPECT_EQ(change_to({1, 2}).code, RowUpdate::Reloaded);
    EXPECT_EQ(sim().reloads, 1u);
}

TEST_F(ApplyRowsTest, MovedRowsAreSplicedAndCellsFollowThem) {
    keys = {1, 2, 3};
    configure();
    show({0, 2});
    const auto result = change_to({2, 1});
    EXPECT_EQ(result.code, RowUpdate::Spliced);
    // Row 3 is deleted, and one move swaps the two that remain.
    EXPECT_EQ(result.splices, 2u);
    EXPECT_EQ(sim().shown, keys);
    EXPECT_EQ(rebound, std::vector<std::uint64_t>{1}) << "the deleted row's cell is left alone";
    EXPECT_EQ(sim().measured_cells, std::vector<std::uint64_t>{1});
}

// The empty view is no entry of the list: emptied, the list shows nothing.
TEST_F(ApplyRowsTest, AListWithAnEmptyViewEmptiesToNoEntries) {
    keys = {5};
    configure([](ListDriver& driver) { driver.empty_builder = [](NodeId) { return CellContent{}; }; });
    EXPECT_EQ(sim().shown, std::vector<std::uint64_t>{5});
    change_to({});
    EXPECT_TRUE(sim().shown.empty());
}

TEST_F(ApplyRowsTest, ASectionMoveTouchesOnlyTheChangedRuns) {
    keys = {1, 2, 3, 4};
    sections = {'A', 'A', 'B', 'B'};
    configure([this](ListDriver& driver) {
        driver.sections = ListDriver::Sections{[this](std::uint64_t row) { return sections.at(row); }, {}};
    });
    ASSERT_EQ(change_to({1, 2, 3, 4}, {'A', 'B', 'B', 'B'}).code, RowUpdate::Spliced);
    // With headers the entries go from A, 1, 2, B, 3, 4 to A, 1, B, 2, 3, 4. Taking row 2 out of
    // position 2 leaves the B header there, so the row goes back in at position 3.
    EXPECT_EQ(sim().splices.back(), (DisplaySplices{{Splice{SpliceKind::Move, 2, 3}}}))
        << "row 2 crosses the B header, which keeps its identity";
    EXPECT_EQ(sim().shown, display_identities({keys, sections}, {}));
}

} // namespace
} // namespace kuv::testing
