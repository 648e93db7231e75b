/*
 * Checks how a flat list of items, each holding its own key and its parent's key, becomes a tree
 * that can be queried by row id. A test fills a vector, wraps it with model_of, calls rebuild and
 * then asks the model, or the index lent by with_index, for children, parents, depths and visible
 * rows. Ids come from the keys through row_id, so expectations are written in keys. Queries answer
 * from the last rebuild, which is why it comes before the first query in each test.
 */
#include <kuv/pieces/tree_model.hpp>

#include <kuv/reactive/owner.hpp>
#include <kuv/testing/fresh_thread.hpp>

#include <gmock/gmock.h>

#include <string>
#include <utility>
#include <vector>

namespace kuv {
namespace {

using ::testing::ElementsAre;

// An item: its key and its parent's key.
using IndexEntry = std::pair<std::string, std::optional<std::string>>;

// The source lambda holds the vector by reference: it must outlive the model, and an edit to it
// shows up at the next rebuild.
std::shared_ptr<TreeModel<IndexEntry>> model_of(std::vector<IndexEntry>& items) {
    return std::make_shared<TreeModel<IndexEntry>>(
        std::make_shared<const TreeModel<IndexEntry>::SourceFn>([&items] { return items; }),
        std::make_shared<const TreeModel<IndexEntry>::KeyFn>([](const IndexEntry& item) { return item.first; }),
        std::make_shared<const TreeModel<IndexEntry>::ParentFn>([](const IndexEntry& item) { return item.second; }));
}

std::uint64_t key_id(const char* key) { return row_id(key); }

TEST(TreeIndex, ChildrenFollowItemOrderAndUnknownParentsAreTopLevel) {
    // "child" stands before its parent, so parents cannot be resolved in a single forward look at
    // the items. "nobody" is named as a parent but is no item.
    std::vector<IndexEntry> items{{"child", "root"}, {"root", std::nullopt}, {"orphan", "nobody"}, {"second", "root"}};
    auto model = model_of(items);
    EXPECT_THAT(model->rebuild(), ElementsAre(OutlineRow{key_id("child"), key_id("root")}, OutlineRow{key_id("root"), std::nullopt},
                                              OutlineRow{key_id("orphan"), std::nullopt},
                                              OutlineRow{key_id("second"), key_id("root")}));
    EXPECT_EQ(model->child_count(std::nullopt), 2u);
    EXPECT_EQ(model->child_at(std::nullopt, 0), key_id("root"));
    EXPECT_EQ(model->child_at(std::nullopt, 1), key_id("orphan"));
    EXPECT_EQ(model->child_at(key_id("root"), 0), key_id("child"));
    EXPECT_EQ(model->child_at(key_id("root"), 1), key_id("second"));
    // An index past the last child and a parent that is no item both give id 0 instead of failing.
    EXPECT_EQ(model->child_at(key_id("root"), 2), 0u);
    EXPECT_EQ(model->child_at(key_id("nobody"), 0), 0u);
    EXPECT_EQ(model->parent_of(key_id("child")), (ParentLookup{ParentLookup::Kind::Parent, key_id("root")}));
    EXPECT_EQ(model->parent_of(key_id("orphan")).kind, ParentLookup::Kind::TopLevel);
    // "orphan" is an item, so its missing parent makes it top level. "nobody" is not an item at
    // all, and the lookup keeps the two cases apart.
    EXPECT_EQ(model->parent_of(key_id("nobody")).kind, ParentLookup::Kind::Unknown);
    EXPECT_EQ(model->map_item(key_id("second")), "second");
    EXPECT_EQ(model->map_item(key_id("nobody")), std::nullopt);

    // Emptying the vector and rebuilding must drop the old children too, not just return no rows.
    items.clear();
    EXPECT_TRUE(model->rebuild().empty());
    EXPECT_EQ(model->child_count(std::nullopt), 0u);
    EXPECT_EQ(model->child_at(std::nullopt, 0), 0u);
}

TEST(TreeIndex, DuplicateKeysActOnTheLaterItem) {
    // Both "x" items share one id because the id depends on the key alone. The later one sits
    // under "p", so the row at position 0 reports "p" as its parent as well.
    std::vector<IndexEntry> items{{"x", std::nullopt}, {"p", std::nullopt}, {"x", "p"}};
    auto model = model_of(items);
    const auto rows = model->rebuild();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0], (OutlineRow{key_id("x"), key_id("p")}));
    EXPECT_EQ(rows[2], (OutlineRow{key_id("x"), key_id("p")}));
    EXPECT_THAT(model->ordered_ids(), ElementsAre(key_id("x"), key_id("p"), key_id("x")));
}

TEST(TreeIndex, ParentCyclesAreUnreachableAndEveryWalkEnds) {
    // "self" is its own parent, "a" and "b" are each other's, and "below" hangs from "a". None of
    // these chains ends at a top-level row, which leaves "top" as the single top-level child.
    std::vector<IndexEntry> items{{"top", std::nullopt}, {"self", "self"}, {"a", "b"}, {"b", "a"}, {"below", "a"}};
    auto model = model_of(items);
    model->rebuild();
    EXPECT_EQ(model->child_count(std::nullopt), 1u);
    EXPECT_EQ(model->child_at(key_id("self"), 0), key_id("self"));

    std::vector<std::uint64_t> ids{key_id("below"), key_id("self"), key_id("top"), key_id("a")};
    model->with_index([&](const TreeIndex& index) {
        EXPECT_EQ(index.depth(key_id("top")), 0u);
        // The index size stands for an endless parent chain. A real depth among n rows is at most
        // n - 1, so the two cannot be confused.
        EXPECT_EQ(index.depth(key_id("self")), index.size());
        sort_by_depth(ids, index);
        // Every row of the cycle is expanded: the walk still shows each once.
        const auto shown = index.visible([](std::uint64_t) { return true; });
        EXPECT_THAT(shown, ElementsAre(std::pair{key_id("top"), std::uint64_t{0}}));
    });
    // Rows on or under a cycle sort after every finite depth, in input order.
    EXPECT_THAT(ids, ElementsAre(key_id("top"), key_id("below"), key_id("self"), key_id("a")));
}

TEST(TreeIndex, SortByDepthIsStableAndPutsUnknownIdsAtTheTop) {
    // The depths are r 0, c1 and c2 1, g 2, and lost 0 because "gone" is no item.
    std::vector<IndexEntry> items{{"r", std::nullopt}, {"c1", "r"}, {"c2", "r"}, {"g", "c1"}, {"lost", "gone"}};
    auto model = model_of(items);
    model->rebuild();
    struct Case {
        const char* what;
        std::vector<std::uint64_t> input, expected;
    };
    std::vector<Case> cases{
        {"empty", {}, {}},
        {"one", {key_id("g")}, {key_id("g")}},
        {"depths 2, 0, 1", {key_id("g"), key_id("r"), key_id("c1")}, {key_id("r"), key_id("c1"), key_id("g")}},
        {"equal depths keep their order", {key_id("c2"), key_id("c1")}, {key_id("c2"), key_id("c1")}},
        {"unknown and orphaned ids are top level", {key_id("g"), key_id("unknown"), key_id("lost")},
         {key_id("unknown"), key_id("lost"), key_id("g")}},
    };
    // Eight rounds of g, c1, r make 24 ids, which must come out as eight r, eight c1 and eight g.
    Case long_case{"a long list", {}, {}};
    for (int i = 0; i < 8; ++i) long_case.input.insert(long_case.input.end(), {key_id("g"), key_id("c1"), key_id("r")});
    for (const char* key : {"r", "c1", "g"})
        for (int i = 0; i < 8; ++i) long_case.expected.push_back(key_id(key));
    cases.push_back(long_case);
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        model->with_index([&](const TreeIndex& index) { sort_by_depth(c.input, index); });
        EXPECT_EQ(c.input, c.expected);
    }
}

TEST(TreeIndex, RowsAreFoundByTheirExactElementIdentifierInItemOrder) {
    std::vector<IndexEntry> items{{"a", std::nullopt}, {"b", std::nullopt}, {"c", std::nullopt}};
    auto model = model_of(items);
    model->rebuild();
    // "a" yields "row-x", so a lookup has to call this function for the rows and cannot rebuild
    // the identifier from the key.
    const auto element_id = std::make_shared<const std::function<std::string(const std::string&)>>(
        [](const std::string& key) { return key == "a" ? std::string("row-x") : "row-" + key; });
    EXPECT_EQ(find_row_by_element_id(*model, element_id, "row-b"), key_id("b"));
    EXPECT_EQ(find_row_by_element_id(*model, element_id, "Row-b"), std::nullopt);
    EXPECT_EQ(find_row_by_element_id(*model, element_id, "row-b "), std::nullopt);
    EXPECT_EQ(find_row_by_element_id(*model, nullptr, "row-b"), std::nullopt);

    // "b" and "c" share the identifier "same"; the first in item order wins.
    const auto twice = std::make_shared<const std::function<std::string(const std::string&)>>(
        [](const std::string& key) { return key == "a" ? std::string("other") : std::string("same"); });
    EXPECT_EQ(find_row_by_element_id(*model, twice, "same"), key_id("b"));
}

TEST(TreeIndex, RowSignalsCarryTheItemOfAnId) {
    testing::on_fresh_thread([] {
        std::vector<IndexEntry> items{{"a", std::nullopt}, {"b", "a"}};
        auto model = model_of(items);
        model->rebuild();
        const Owner owner = create_owner();
        // The pair is created under an owner that the test disposes itself at the end.
        const auto pair = with_owner(owner, [&] { return model->row_signals(key_id("b")); });
        ASSERT_TRUE(pair);
        EXPECT_EQ(pair->key.get_untracked(), "b");
        // Writing another row into an existing pair changes its item in place: signals made for
        // "b" now carry "a".
        model->write_row(key_id("a"), *pair);
        EXPECT_EQ(pair->item.get_untracked().first, "a");
        EXPECT_FALSE(model->row_signals(key_id("zzz")));
        dispose_owner(owner);
    });
}

} // namespace
} // namespace kuv
