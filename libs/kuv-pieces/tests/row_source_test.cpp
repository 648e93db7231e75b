/*
 * Checks how rows get 64-bit ids from their keys and how a row source carries those ids from one
 * refresh to the next. A source function hands over the items, a key function turns each into a
 * key, and row_id hashes the key. Nothing is read from the source until refresh_keys runs, so the
 * scenarios call it before they look at rows. Where a list changes, the test edits a local that
 * the callbacks captured by reference, refreshes again and compares ids, signals or the number of
 * key calls. The splice arithmetic is also tested by itself, on plain id lists.
 */
#include <kuv/pieces/row_id.hpp>
#include <kuv/pieces/row_source.hpp>

#include <kuv/reactive/effect.hpp>
#include <kuv/reactive/owner.hpp>
#include <kuv/testing/fresh_thread.hpp>

#include <gmock/gmock.h>

#include <memory>
#include <numeric>
#include <optional>
#include <string>
#include <vector>

namespace kuv {
namespace {

using ::testing::ElementsAre;

// Gives the bytes 0, 1, 2 and so on, the message form of the reference vectors. The value wraps to
// 0 after 255, so the bytes are distinct for counts up to 256.
std::vector<std::uint8_t> counting_bytes(std::size_t count) {
    std::vector<std::uint8_t> bytes(count);
    std::iota(bytes.begin(), bytes.end(), std::uint8_t{0});
    return bytes;
}

TEST(RowId, TheHashMatchesThePublishedSipHashVectors) {
    // The reference vectors use SipHash-2-4 and the key 00..0f; the same
    // code with one and three rounds and zero keys gives the row ids.
    const std::uint64_t k0 = 0x0706050403020100ULL, k1 = 0x0f0e0d0c0b0a0908ULL;
    // SipHash takes its input in 8-byte words and mixes the length into the last one. Lengths 0, 8
    // and 15 therefore cover no input, one full word without a rest, and one full word with a rest
    // of 7.
    EXPECT_EQ(detail::siphash({}, k0, k1, 2, 4), 0x726fdb47dd0e0e31ULL);
    EXPECT_EQ(detail::siphash(counting_bytes(8), k0, k1, 2, 4), 0x93f5f5799a932462ULL);
    EXPECT_EQ(detail::siphash(counting_bytes(15), k0, k1, 2, 4), 0xa129ca6149be45e5ULL);
}

// The expected ids are literals, so a change to the rounds, the key or the bytes fed to the hash
// fails here even if ids within one run still agree.
TEST(RowId, KeysHashAlikeInEveryRunAndTextAndIntegerKeysStayApart) {
    struct Case {
        const char* what;
        std::uint64_t id;
        std::uint64_t expected;
    };
    // The text "a" and the integer 97 share the byte 61 but not their input: 61 FF against 61
    // followed by seven zero bytes, hence two different ids.
    const Case cases[] = {
        {"the empty text is the one byte 0xFF", row_id(""), 0x30406ea523c53defULL},
        {"\"a\" is 61 FF", row_id("a"), 0x719b50b9a4f0e9f3ULL},
        {"97 is eight bytes, least significant first", row_id(std::uint64_t{97}), 0xbf5074d374f8af03ULL},
        {"a longer text", row_id("inbox"), 0xab1f0fb0f998c901ULL},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.id, c.expected);
    }
    // The temporary string behind the view lives until the end of the full expression, so the view
    // stays valid while row_id reads it.
    EXPECT_EQ(row_id(std::string(300, 'x')), row_id(std::string_view(std::string(300, 'x'))));
    EXPECT_NE(row_id(std::string(300, 'x')), row_id(std::string(301, 'x')));
}

class RowSourceTest : public ::testing::Test {
protected:
    void run(const std::function<void()>& scenario) { testing::on_fresh_thread(scenario); }
};

// The counter stands at 1 after construction, len and one refresh, so neither of the first two
// calls the source. Equal items are not merged: b, a, b gives three ids, the first and last alike.
TEST_F(RowSourceTest, RefreshReadsTheSourceOnceAndKeepsIdsInItemOrder) {
    run([] {
        std::vector<std::string> items{"b", "a", "b"};
        int reads = 0;
        RowSource<std::string, std::string> rows([&] { ++reads; return items; },
                                                 [](const std::string& item) { return item; });
        EXPECT_EQ(rows.len(), 0u);
        const auto ids = rows.refresh_keys();
        EXPECT_EQ(reads, 1);
        EXPECT_THAT(ids, ElementsAre(row_id("b"), row_id("a"), row_id("b")));
        EXPECT_EQ(rows.ids(), ids);
        EXPECT_EQ(rows.refresh_keys(), ids);

        // The source copies this list on each read, so the emptied list shows up at the next
        // refresh, and row 0 then has no signals to hand out.
        items.clear();
        EXPECT_TRUE(rows.refresh_keys().empty());
        EXPECT_FALSE(rows.row_signals(0).has_value());
    });
}

TEST_F(RowSourceTest, ConstantHandlesAreKeyedOncePerHandleWhateverTheNewOrder) {
    run([] {
        using Handle = std::shared_ptr<const std::string>;
        std::vector<Handle> all;
        for (int n = 0; n < 40; ++n) all.push_back(std::make_shared<const std::string>("item " + std::to_string(n)));
        // Picking a position twice gives the same pointer twice, not two handles with equal text.
        const auto pick = [&](std::vector<int> positions) {
            std::vector<Handle> picked;
            for (const int position : positions) picked.push_back(all[static_cast<std::size_t>(position)]);
            return picked;
        };
        std::vector<int> first_thirty(30), even(15);
        std::iota(first_thirty.begin(), first_thirty.end(), 0);
        for (int n = 0; n < 15; ++n) even[static_cast<std::size_t>(n)] = 2 * n;
        std::vector<int> new_then_even{30};
        new_then_even.insert(new_then_even.end(), even.begin(), even.end());
        std::vector<int> every(40);
        std::iota(every.begin(), every.end(), 0);
        std::vector<int> last_on_top{39};
        last_on_top.insert(last_on_top.end(), every.begin(), every.end() - 1);
        const std::vector<int> reversed(every.rbegin(), every.rend());
        struct Case {
            const char* what;
            std::vector<Handle> items;
            int keyed;  // calls of the key function: the handles not in the step before
        };
        // The cases form a chain: each count depends on the handles of the case before, so
        // reordering them changes the counts. For the rows that come back, 30, 0, 26 and 28 were
        // held; 28, 26 and 0 keep their ids while 2, 4, 2 and 31 are keyed, the repeated 2 both
        // times, which makes 4. For every row, the list before held just one of the forty handles,
        // 28, so 40 - 1 = 39 are keyed, although many had been keyed in earlier steps.
        const std::vector<Case> cases{
            {"the first refresh keys every handle", pick(first_thirty), 30},
            {"every other row dropped", pick(even), 0},
            {"one new row at the top", pick(new_then_even), 1},
            {"a long run dropped", pick({30, 0, 26, 28}), 0},
            {"rows back, reversed, one twice", pick({28, 26, 2, 4, 2, 31, 0}), 4},
            {"a copy of a handle's value is a new handle", {std::make_shared<const std::string>("item 28"), all[28]}, 1},
            {"every row", pick(every), 39},
            {"the last row moved to the top", pick(last_on_top), 0},
            {"every row reversed", pick(reversed), 0},
            {"nothing left", {}, 0},
        };
        std::vector<Handle> shown;
        int keyed = 0;
        RowSource<Handle, std::string> rows([&] { return shown; },
                                            [&](const Handle& item) {
                                                ++keyed;
                                                return *item;
                                            });
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            shown = c.items;
            keyed = 0;
            const auto ids = rows.refresh_keys();
            EXPECT_EQ(keyed, c.keyed);
            std::vector<std::uint64_t> expected;
            // These ids come straight from the text and bypass the key function, so they do not
            // add to the count, and an id carried to the wrong row shows as a mismatch.
            for (const Handle& item : c.items) expected.push_back(row_id(*item));
            EXPECT_EQ(ids, expected);
            EXPECT_EQ(rows.ids(), expected);
        }
    });
}

// The old rows stay readable until a refresh is done. The first refresh sees a length of 0 and
// yields one item. The second sees 1, so the source returns two sevens, and the key function still
// sees 1 while keying them: 7 + 1 = 8 for both. The pointer is declared before it is assigned
// because both callbacks capture it by reference.
TEST_F(RowSourceTest, CallbacksMayReadTheSourceWhileItRefreshes) {
    run([] {
        std::shared_ptr<RowSource<int, std::uint64_t>> rows;
        rows = std::make_shared<RowSource<int, std::uint64_t>>(
            [&] { return std::vector<int>(rows->len() + 1, 7); },
            [&](const int& item) { return static_cast<std::uint64_t>(item) + rows->len(); });
        rows->refresh_keys();
        EXPECT_THAT(rows->refresh_keys(), ElementsAre(row_id(std::uint64_t{8}), row_id(std::uint64_t{8})));
    });
}

TEST_F(RowSourceTest, RowSignalsBelongToTheCurrentOwnerAndWriteRowRewritesKeyThenItem) {
    run([] {
        std::vector<std::string> items{"one", "two"};
        RowSource<std::string, std::string> rows([&] { return items; },
                                                 [](const std::string& item) { return "k-" + item; });
        rows.refresh_keys();
        const Owner row_owner = create_owner();
        // The signals belong to the owner current at this call, so it is made inside row_owner;
        // disposing that owner later ends the row's signals and the effects below with it.
        const auto pair = with_owner(row_owner, [&] { return rows.row_signals(1); });
        ASSERT_TRUE(pair);
        EXPECT_EQ(pair->item.get_untracked(), "two");
        EXPECT_EQ(pair->key.get_untracked(), "k-two");

        std::vector<std::string> writes;
        with_owner(row_owner, [&] {
            create_effect([&, pair = *pair] { writes.push_back("key:" + pair.key.get()); });
            create_effect([&, pair = *pair] { writes.push_back("item:" + pair.item.get()); });
        });
        drain_effects();
        // Drops what the effects logged on their first run, which leaves the runs that write_row
        // causes.
        writes.clear();
        rows.write_row(1, *pair);  // unchanged values are written all the same
        drain_effects();
        EXPECT_THAT(writes, ElementsAre("key:k-two", "item:two"));

        rows.write_row(5, *pair);  // past the end: nothing
        items = {"three"};
        rows.refresh_keys();
        EXPECT_FALSE(rows.row_signals(1).has_value());
        dispose_owner(row_owner);
    });
}

TEST_F(RowSourceTest, LocalMovesAndRemovalsEditItemsAndIdsTogether) {
    run([] {
        RowSource<std::string, std::string> rows([] { return std::vector<std::string>{"A", "B", "C"}; },
                                                 [](const std::string& item) { return item; });
        rows.refresh_keys();
        // The row at 2 is taken out and put in at 0, so A, B, C becomes C, A, B. With three rows
        // the target 3 is out of range, and the refused move changes nothing: removing row 1 then
        // takes A and leaves C, B.
        EXPECT_TRUE(rows.move_row(2, 0));
        EXPECT_THAT(rows.ids(), ElementsAre(row_id("C"), row_id("A"), row_id("B")));
        EXPECT_EQ(rows.key_at(0), "C");
        EXPECT_FALSE(rows.move_row(0, 3));
        EXPECT_TRUE(rows.remove_row(1));
        EXPECT_THAT(rows.ids(), ElementsAre(row_id("C"), row_id("B")));
        EXPECT_FALSE(rows.remove_row(2));
    });
}

// The host's rows are held, not copied: the row source keeps the host's own
// vector, and its local edits change a copy of its own, never the host's.
TEST_F(RowSourceTest, SharedItemsAreHeldAsTheHostsOwnAndLocalEditsLeaveThemAlone) {
    run([] {
        auto shown = std::make_shared<const std::vector<std::string>>(std::vector<std::string>{"A", "B", "C"});
        RowSource<std::string, std::string> rows([&] { return shown; }, [](const std::string& item) { return item; });
        EXPECT_THAT(rows.refresh_keys(), ElementsAre(row_id("A"), row_id("B"), row_id("C")));
        // One count is the test's own pointer and the other the row source's, which shows that the
        // vector was kept and not copied.
        EXPECT_EQ(shown.use_count(), 2);
        EXPECT_TRUE(rows.move_row(2, 0));
        EXPECT_TRUE(rows.remove_row(1));
        EXPECT_THAT(rows.ids(), ElementsAre(row_id("C"), row_id("B")));
        EXPECT_EQ(rows.item_at(1), "B");
        EXPECT_THAT(*shown, ElementsAre("A", "B", "C"));
        // The first local edit made the row source switch to its own copy and let go of the host's
        // vector, so the test's pointer is the last one.
        EXPECT_EQ(shown.use_count(), 1);
        // A source with nothing to hand over shows no rows.
        shown = nullptr;
        EXPECT_TRUE(rows.refresh_keys().empty());
        EXPECT_EQ(rows.len(), 0U);
    });
}

// A splice reads as position, rows removed, rows added, with the position counted in the list as
// the earlier splices left it. From 1, 2, 3, 4, adding one at 1 gives 1, 0, 2, 3, 4, and adding
// two at 3 gives 1, 0, 2, 0, 0, 3, 4. An id of 0 marks a new row that has yet to be keyed; added
// holds final positions, removed holds the old ids.
TEST(CarryIdsThrough, SplicesInRowOrderCarryTheIdsInOnePassAndOthersAreRefused) {
    struct Case {
        const char* what;
        std::vector<std::uint64_t> ids;
        std::vector<RangeSplice> splices;
        std::size_t new_count;
        std::optional<std::vector<std::uint64_t>> carried;  // none: refused
        std::vector<std::size_t> added;
        std::vector<std::uint64_t> removed;
    };
    const std::vector<Case> cases{
        {"rows joining among others", {1, 2, 3, 4}, {{1, 0, 1}, {3, 0, 2}}, 7, {{1, 0, 2, 0, 0, 3, 4}}, {1, 3, 4}, {}},
        {"rows going and one coming", {1, 2, 3, 4, 5}, {{1, 2, 1}, {3, 1, 0}}, 3, {{1, 0, 4}}, {1}, {2, 3, 5}},
        {"every row replaced", {1, 2}, {{0, 2, 3}}, 3, {{0, 0, 0}}, {0, 1, 2}, {1, 2}},
        {"rows after the end", {1, 2}, {{2, 0, 2}}, 4, {{1, 2, 0, 0}}, {2, 3}, {}},
        {"a splice before the rows the last one added", {1, 2, 3, 4}, {{3, 0, 1}, {1, 0, 1}}, 6, std::nullopt, {}, {}},
        {"a removal past the end", {1, 2, 3, 4}, {{3, 5, 0}}, 0, std::nullopt, {}, {}},
        {"another count than the source's", {1, 2}, {{0, 0, 1}}, 2, std::nullopt, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto spliced = detail::carry_ids_through(c.ids, c.splices, c.new_count);
        // Stops the test on a mismatch, so the dereferences below run just when both sides hold a
        // value.
        ASSERT_EQ(spliced.has_value(), c.carried.has_value());
        if (!spliced) continue;
        EXPECT_EQ(spliced->ids, *c.carried);
        EXPECT_EQ(spliced->added, c.added);
        EXPECT_EQ(spliced->removed, c.removed);
        EXPECT_TRUE(spliced->entries.empty()) << "the list reloads";
    }
}

// Rows joining in more places than a list splices, as stored items read in
// parts join a sorted list: the list reloads, and only the new rows are
// keyed and count as changed.
TEST_F(RowSourceTest, AChangeTooLongToSpliceKeysOnlyTheRowsItAdds) {
    run([] {
        using Handle = std::shared_ptr<const std::string>;
        const auto item = [](int n) { return std::make_shared<const std::string>("item " + std::to_string(n)); };
        std::vector<Handle> shown;
        for (int n = 0; n < 2000; ++n) shown.push_back(item(n));
        std::vector<RangeSplice> told;
        int keyed = 0;
        RowSource<Handle, std::string> rows(
            std::make_shared<const RowSource<Handle, std::string>::SourceFn>([&] { return std::make_shared<const std::vector<Handle>>(shown); }),
            std::make_shared<const RowSource<Handle, std::string>::KeyFn>([&](const Handle& handle) {
                ++keyed;
                return *handle;
            }),
            std::make_shared<const RowSource<Handle, std::string>::SplicesFn>(
                [&](const SharedItems<Handle>&) { return std::optional(told); }));
        rows.refresh_keys();

        std::vector<std::uint64_t> added;
        // Each step of 3 leaves two old rows between new ones, so no two splices touch. Inserting
        // at 3n needs 3n <= 2000 + n, so the 2000 rows leave room for max_splices up to 1000.
        // Texts from 10000 on cannot equal those of the old rows, 0 to 1999.
        for (std::size_t at = 0, n = 0; n < max_splices + 1; ++n, at += 3) {
            shown.insert(shown.begin() + static_cast<std::ptrdiff_t>(at), item(static_cast<int>(10000 + n)));
            told.push_back({at, 0, 1});
            added.push_back(row_id(*shown[at]));
        }
        // The first refresh keyed all 2000 rows; from here the count covers the second one alone.
        keyed = 0;
        const auto ids = rows.refresh_keys();
        EXPECT_EQ(keyed, static_cast<int>(max_splices + 1));
        std::vector<std::uint64_t> expected;
        for (const Handle& handle : shown) expected.push_back(row_id(*handle));
        EXPECT_EQ(ids, expected);
        // A reload comes without splices, yet changed_ids still names exactly the new rows, in row
        // order.
        EXPECT_TRUE(rows.reload_told());
        EXPECT_FALSE(rows.splices().has_value());
        EXPECT_EQ(rows.changed_ids(), std::optional(added));
    });
}

} // namespace
} // namespace kuv
