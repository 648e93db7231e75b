/*
 * Checks diff_keys, which compares an old and a new list of keys and reports the changes between
 * them. One test holds a table of list pairs with the exact result expected, the other replays the
 * reported changes on a copy of the old list. Both hand over a mutable copy of the old keys,
 * because the call also works on that list.
 */
#include <kuv/persistence/queries/key_diff.hpp>

#include <gtest/gtest.h>

namespace kuv::persistence {
namespace {

using Keys = std::vector<model::KeyHandle>;
using K = KeyChange::Kind;

// Each index counts in the list as the earlier changes left it: removals from the back first, then
// moves, then inserts. In the last case a, b, c loses a and becomes b, c; moving 0 to 1 gives c,
// b; inserting x at 0 gives x, c, b.
TEST(KeyDiff, Cases) {
    const model::KeyHandle a = 1, b = 2, c = 3, d = 4, x = 5, y = 6;
    struct Case {
        Keys old_keys;
        Keys new_keys;
        KeyDiff expected;
    };
    const Case cases[] = {
        {{a, b, c}, {a, b, c}, {}},
        {{a, b, c}, {a, c}, {KeyDiff::Kind::Changes, {{K::Remove, 1, 0, b}}}},
        {{a, b, c}, {c, a, b}, {KeyDiff::Kind::Changes, {{K::Move, 2, 0, c}}}},
        {{a, b, c}, {b, c, a}, {KeyDiff::Kind::Changes, {{K::Move, 0, 2, a}}}},
        {{a, b, c, d}, {b, a, d, c}, {KeyDiff::Kind::Reload, {}}},
        {{}, {x, y}, {KeyDiff::Kind::Changes, {{K::Insert, 0, 0, x}, {K::Insert, 1, 0, y}}}},
        {{x, y}, {}, {KeyDiff::Kind::Changes, {{K::Remove, 1, 0, y}, {K::Remove, 0, 0, x}}}},
        {{a, b}, {b, c}, {KeyDiff::Kind::Changes, {{K::Remove, 0, 0, a}, {K::Insert, 1, 0, c}}}},
        {{a, b, c}, {x, c, b}, {KeyDiff::Kind::Changes, {{K::Remove, 0, 0, a}, {K::Move, 0, 1, b}, {K::Insert, 0, 0, x}}}},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(::testing::PrintToString(test.old_keys) + " -> " + ::testing::PrintToString(test.new_keys));
        Keys cached = test.old_keys;
        EXPECT_EQ(diff_keys(cached, test.new_keys), test.expected);
        // The list passed in must end as the new keys, also for Reload, which carries no changes.
        EXPECT_EQ(cached, test.new_keys);
    }
}

// Applying the edits in order to the old list gives the new list.
TEST(KeyDiff, EditsReplayToTheNewList) {
    const Keys old_keys{1, 2, 3, 4, 5, 6};
    const Keys new_keys{7, 2, 5, 3, 4, 8};
    Keys cached = old_keys;
    const KeyDiff diff = diff_keys(cached, new_keys);
    ASSERT_EQ(diff.kind, KeyDiff::Kind::Changes);
    Keys replay = old_keys;
    for (const auto& change : diff.changes) {
        if (change.kind == K::Remove) {
            ASSERT_EQ(replay.at(change.index), change.key);
            replay.erase(replay.begin() + static_cast<std::ptrdiff_t>(change.index));
        } else if (change.kind == K::Insert) {
            replay.insert(replay.begin() + static_cast<std::ptrdiff_t>(change.index), change.key);
        } else {
            replay.erase(replay.begin() + static_cast<std::ptrdiff_t>(change.index));
            // `to` counts after the erase: taking a out of a, b, c leaves b, c, so position 2 is
            // the end.
            replay.insert(replay.begin() + static_cast<std::ptrdiff_t>(change.to), change.key);
        }
    }
    EXPECT_EQ(replay, new_keys);
}

} // namespace
} // namespace kuv::persistence
