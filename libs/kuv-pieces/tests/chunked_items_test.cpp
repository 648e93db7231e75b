/*
 * Checks a sequence kept in chunks whose edits answer a new value and leave the edited one as it
 * was. The expected content comes from a plain vector given the same edit, and expect_items
 * compares the two by index and by iterator. Other tests use shared_ptr use counts and item
 * addresses to tell which chunks are copied and which are shared, and set equality of items
 * against identity of versions. The last test runs 3000 random edits and checks a sample of
 * earlier versions again at the end.
 */
#include <kuv/pieces/chunked_items.hpp>

#include <gmock/gmock.h>

#include <cstddef>
#include <functional>
#include <memory>
#include <numeric>
#include <random>
#include <string>
#include <vector>

namespace kuv {
namespace {

using Items = ChunkedItems<int>;
// Counts and positions below are written in terms of the chunk size, so the boundary cases move
// with it.
constexpr std::size_t chunk = Items::chunk_size;

// Each item's value is its starting position, which makes a misplaced item easy to spot. Building
// consumes the builder, hence the move.
Items built(std::size_t count) {
    Items::Builder builder;
    for (std::size_t item = 0; item < count; ++item) builder.push_back(static_cast<int>(item));
    return std::move(builder).build();
}

// The vector that matches built(count), item for item.
std::vector<int> counted(std::size_t count) {
    std::vector<int> items(count);
    std::iota(items.begin(), items.end(), 0);
    return items;
}

// Read back both ways: by position and by walking.
void expect_items(const Items& items, const std::vector<int>& expected) {
    // The sizes must agree before the loop indexes up to the expected size. A failed ASSERT leaves
    // only this function; a caller that must stop too wraps the call in ASSERT_NO_FATAL_FAILURE,
    // as the random test does.
    ASSERT_EQ(items.size(), expected.size());
    EXPECT_EQ(items.empty(), expected.empty());
    for (std::size_t position = 0; position < expected.size(); ++position)
        ASSERT_EQ(items[position], expected[position]) << "at " << position;
    EXPECT_EQ(std::vector<int>(items.begin(), items.end()), expected);
}

// Each edit is checked against the same edit of a plain vector, at the ends,
// on both sides of a chunk boundary and where a chunk splits or empties.
TEST(ChunkedItems, EditsAnswerWhatTheSameEditOfAVectorAnswers) {
    // One edit described twice: edit answers a new sequence, while expected changes a vector in
    // place.
    struct Case {
        const char* what;
        std::size_t count;
        std::function<Items(const Items&)> edit;
        std::function<void(std::vector<int>&)> expected;
    };
    // Both halves of the pair capture the same position, so the two edits cannot drift apart. The
    // inserted -1 cannot be mistaken for a built item, since those start at 0.
    const auto insert_at = [](std::size_t position) {
        return std::pair{[position](const Items& items) { return items.inserted(position, -1); },
                         [position](std::vector<int>& items) { items.insert(items.begin() + static_cast<std::ptrdiff_t>(position), -1); }};
    };
    const auto erase_at = [](std::size_t position) {
        return std::pair{[position](const Items& items) { return items.erased(position); },
                         [position](std::vector<int>& items) { items.erase(items.begin() + static_cast<std::ptrdiff_t>(position)); }};
    };
    // The parameter is generic because each helper returns a pair of its own lambda types; they
    // become std::function only here, in the Case.
    const auto case_of = [](const char* what, std::size_t count, auto edits) {
        return Case{what, count, edits.first, edits.second};
    };
    const std::vector<Case> cases{
        case_of("insert into nothing", 0, insert_at(0)),
        case_of("insert at the front", 3 * chunk, insert_at(0)),
        case_of("insert at the very end", 3 * chunk, insert_at(3 * chunk)),
        case_of("insert at the end of a chunk", 3 * chunk, insert_at(chunk)),
        case_of("insert at the start of the second chunk", 3 * chunk, insert_at(chunk + 1)),
        case_of("insert at the end of a short last chunk", chunk + 5, insert_at(chunk + 5)),
        case_of("remove the only item", 1, erase_at(0)),
        case_of("remove the last item", 2 * chunk + 1, erase_at(2 * chunk)),
        case_of("remove the first item", 2 * chunk, erase_at(0)),
        case_of("remove the last of a chunk", 2 * chunk, erase_at(chunk - 1)),
        case_of("remove the first of the second chunk", 2 * chunk, erase_at(chunk)),
        Case{"replace across a boundary", 2 * chunk, [](const Items& items) { return items.replaced(chunk, -7); },
             [](std::vector<int>& items) { items[chunk] = -7; }},
        Case{"grow one chunk past twice its size, which splits it", 2 * chunk,
             [](const Items& items) {
                 Items grown = items;
                 // The bound is inclusive, so this runs chunk + 2 times, the same number the
                 // vector inserts at once. Position 10 stays in the front part, which takes all
                 // the growth.
                 for (std::size_t added = 0; added <= chunk + 1; ++added) grown = grown.inserted(10, -1);
                 return grown;
             },
             [](std::vector<int>& items) { items.insert(items.begin() + 10, chunk + 2, -1); }},
        Case{"empty the middle chunk, which drops it", 3 * chunk,
             [](const Items& items) {
                 Items emptied = items;
                 // Each erase moves the next item down to position chunk, so chunk erases at one
                 // position remove the items chunk to 2 * chunk - 1. The insert that follows lands
                 // exactly where they were.
                 for (std::size_t removed = 0; removed < chunk; ++removed) emptied = emptied.erased(chunk);
                 return emptied.inserted(chunk, -3);
             },
             [](std::vector<int>& items) {
                 items.erase(items.begin() + chunk, items.begin() + 2 * chunk);
                 items.insert(items.begin() + chunk, -3);
             }},
        Case{"empty everything, then insert", chunk + 1,
             [](const Items& items) {
                 Items emptied = items;
                 while (!emptied.empty()) emptied = emptied.erased(emptied.size() - 1);
                 // The insert has to work on a value that became empty through edits, not only on
                 // one built empty.
                 return emptied.inserted(0, -1);
             },
             [](std::vector<int>& items) { items = {-1}; }},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        const Items before = built(test.count);
        // The vector starts from the same numbers as the sequence and is edited first; the
        // sequence's edit runs inside the comparison.
        std::vector<int> expected = counted(test.count);
        test.expected(expected);
        expect_items(test.edit(before), expected);
        // The version edited is left as it was.
        expect_items(before, counted(test.count));
    }
}

// An edit copies the chunk it changes and shares the others: items in other
// chunks are not copied at all, and the old version keeps its own.
TEST(ChunkedItems, AnEditCopiesOnlyTheChunkItChangesAndTheOldVersionKeepsItsItems) {
    ChunkedItems<std::shared_ptr<const int>>::Builder builder;
    // The use count of each handle tells how many places hold that item: this vector is one, and
    // each distinct chunk with the item adds another.
    std::vector<std::shared_ptr<const int>> handles;
    for (int item = 0; item < static_cast<int>(4 * chunk); ++item) {
        handles.push_back(std::make_shared<const int>(item));
        builder.push_back(handles.back());
    }
    const auto before = std::move(builder).build();
    // The insert touches the second chunk and the erase the first, so the third and fourth stay
    // shared. The value between the two edits is destroyed at the end of this statement and
    // therefore adds nothing to the counts below.
    const auto after = before.inserted(chunk + 3, std::make_shared<const int>(-1)).erased(0);
    EXPECT_EQ(handles[chunk + 3].use_count(), 3) << "held by the old chunk and by its copy";
    EXPECT_EQ(handles[3 * chunk].use_count(), 2) << "a chunk left alone is shared, not copied";
    // Inserted at chunk + 3, then moved down by one when item 0 was erased.
    EXPECT_EQ(*after[chunk + 2], -1);
    EXPECT_EQ(*before[0], 0);
    EXPECT_EQ(*before[chunk + 3], static_cast<int>(chunk + 3));
    EXPECT_EQ(before.size(), 4 * chunk);
    EXPECT_EQ(after.size(), 4 * chunk);
}

TEST(ChunkedItems, ASharedVectorIsTakenAsOneChunkWithoutACopy) {
    auto vector = std::make_shared<const std::vector<std::string>>(std::vector<std::string>{"a", "b", "c"});
    // The conversion keeps the shared_ptr itself, which raises the count to 2 and leaves each
    // string at its old address.
    const ChunkedItems<std::string> items = vector;
    EXPECT_EQ(vector.use_count(), 2);
    EXPECT_EQ(&items[1], &(*vector)[1]);
    // The edit must build its own storage, because the caller still holds the vector.
    const auto fewer = items.erased(1);
    EXPECT_EQ(std::vector<std::string>(fewer.begin(), fewer.end()), (std::vector<std::string>{"a", "c"}));
    EXPECT_EQ(*vector, (std::vector<std::string>{"a", "b", "c"}));
    // A null pointer is taken as a sequence without items.
    EXPECT_TRUE(ChunkedItems<std::string>(std::shared_ptr<const std::vector<std::string>>()).empty());
}

// Equal items are equal whichever way they were made; a version is the one
// an edit or a build answered, and copies of it.
TEST(ChunkedItems, EqualityComparesItemsWhileAVersionNamesOneEdit) {
    const Items items = built(3 * chunk);
    const Items copy = items;
    // The erase undoes the insert, so the items match again, but two edits lie between the values
    // and the versions differ.
    const Items same_again = items.inserted(5, -1).erased(5);
    const Items changed = items.replaced(2 * chunk, -1);
    EXPECT_TRUE(copy.is(items));
    EXPECT_EQ(same_again, items);
    EXPECT_FALSE(same_again.is(items));
    EXPECT_NE(changed, items);
    EXPECT_NE(items.erased(0), items);
    EXPECT_EQ(Items(counted(3 * chunk)), items) << "chunked differently, the same items";
    EXPECT_EQ(Items(), built(0));

    const auto version = items.version();
    EXPECT_TRUE(copy.is_version(version));
    EXPECT_FALSE(same_again.is_version(version));
    // Held by pointer so that the value can be destroyed while its version is kept. An empty
    // sequence must not be taken for that vanished version.
    auto gone = std::make_unique<Items>(built(4));
    const auto gone_version = gone->version();
    gone.reset();
    EXPECT_FALSE(Items().is_version(gone_version));
}

// Random edits, each checked against a vector, every earlier version kept
// and checked again at the end.
TEST(ChunkedItems, RandomEditsMatchAVectorAndLeaveEveryEarlierVersionAsItWas) {
    // A fixed seed repeats the same edits on each run with the same standard library, so a failing
    // step can be reproduced.
    std::mt19937 random(20261215);
    // Both ends are included. An insert may go past the last item and picks up to the size, while
    // erase and replace must pick up to size - 1.
    const auto pick = [&](std::size_t most) { return std::uniform_int_distribution<std::size_t>(0, most)(random); };
    Items items = built(3 * chunk + 17);
    std::vector<int> expected = counted(3 * chunk + 17);
    std::vector<std::pair<Items, std::vector<int>>> kept;
    for (int step = 0; step < 3000; ++step) {
        SCOPED_TRACE("step " + std::to_string(step));
        // An empty sequence can only be inserted into, and size - 1 would wrap around. Otherwise
        // two of the four kinds insert, one erases and one replaces, so the sequence tends to
        // grow.
        const std::size_t kind = expected.empty() ? 0 : pick(3);
        if (kind <= 1) {
            const std::size_t position = pick(expected.size());
            items = items.inserted(position, step);
            expected.insert(expected.begin() + static_cast<std::ptrdiff_t>(position), step);
        } else if (kind == 2) {
            const std::size_t position = pick(expected.size() - 1);
            items = items.erased(position);
            expected.erase(expected.begin() + static_cast<std::ptrdiff_t>(position));
        } else {
            const std::size_t position = pick(expected.size() - 1);
            items = items.replaced(position, -step);
            expected[position] = -step;
        }
        ASSERT_NO_FATAL_FAILURE(expect_items(items, expected));
        // Keeps 30 versions, from steps 0, 100 and so on to 2900, each with the vector as it stood
        // then.
        if (step % 100 == 0) kept.emplace_back(items, expected);
    }
    for (const auto& [version, held] : kept) ASSERT_NO_FATAL_FAILURE(expect_items(version, held));
}

} // namespace
} // namespace kuv
