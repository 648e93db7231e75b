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
using Item = std::pair<std::string, std::optional<std::string>>;

std::shared_ptr<TreeModel<Item>> model_of(std::vector<Item>& items) {
    return std::make_shared<TreeModel<Item>>(
        std::make_shared<const TreeModel<Item>::SourceFn>([&items] { return items; }),
        std::make_shared<const TreeModel<Item>::KeyFn>([](const Item& item) { return item.first; }),
        std::make_shared<const TreeModel<Item>::ParentFn>([](const Item& item) { return item.second; }));
}

std::uint64_t id(const char* key) { return row_id(key); }

TEST(TreeIndex, ChildrenFollowItemOrderAndUnknownParentsAreTopLevel) {
    std::vector<Item> items{{"child", "root"}, {"root", std::nullopt}, {"orphan", "nobody"}, {"second", "root"}};
    auto model = model_of(items);
    EXPECT_THAT(model->rebuild(), ElementsAre(OutlineRow{id("child"), id("root")}, OutlineRow{id("root"), std::nullopt},
                                              OutlineRow{id("orphan"), std::nullopt},
                                              OutlineRow{id("second"), id("root")}));
    EXPECT_EQ(model->child_count(std::nullopt), 2u);
    EXPECT_EQ(model->child_at(std::nullopt, 0), id("root"));
    EXPECT_EQ(model->child_at(std::nullopt, 1), id("orphan"));
    EXPECT_EQ(model->child_at(id("root"), 0), id("child"));
    EXPECT_EQ(model->child_at(id("root"), 1), id("second"));
    EXPECT_EQ(model->child_at(id("root"), 2), 0u);
    EXPECT_EQ(model->child_at(id("nobody"), 0), 0u);
    EXPECT_EQ(model->parent_of(id("child")), (ParentLookup{ParentLookup::Kind::Parent, id("root")}));
    EXPECT_EQ(model->parent_of(id("orphan")).kind, ParentLookup::Kind::TopLevel);
    EXPECT_EQ(model->parent_of(id("nobody")).kind, ParentLookup::Kind::Unknown);
    EXPECT_EQ(model->map_item(id("second")), "second");
    EXPECT_EQ(model->map_item(id("nobody")), std::nullopt);

    items.clear();
    EXPECT_TRUE(model->rebuild().empty());
    EXPECT_EQ(model->child_count(std::nullopt), 0u);
    EXPECT_EQ(model->child_at(std::nullopt, 0), 0u);
}

TEST(TreeIndex, DuplicateKeysActOnTheLaterItem) {
    std::vector<Item> items{{"x", std::nullopt}, {"p", std::nullopt}, {"x", "p"}};
    auto model = model_of(items);
    const auto rows = model->rebuild();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0], (OutlineRow{id("x"), id("p")}));
    EXPECT_EQ(rows[2], (OutlineRow{id("x"), id("p")}));
    EXPECT_THAT(model->ordered_ids(), ElementsAre(id("x"), id("p"), id("x")));
}

TEST(TreeIndex, ParentCyclesAreUnreachableAndEveryWalkEnds) {
    std::vector<Item> items{{"top", std::nullopt}, {"self", "self"}, {"a", "b"}, {"b", "a"}, {"below", "a"}};
    auto model = model_of(items);
    model->rebuild();
    EXPECT_EQ(model->child_count(std::nullopt), 1u);
    EXPECT_EQ(model->child_at(id("self"), 0), id("self"));

    std::vector<std::uint64_t> ids{id("below"), id("self"), id("top"), id("a")};
    model->with_index([&](const TreeIndex& index) {
        EXPECT_EQ(index.depth(id("top")), 0u);
        EXPECT_EQ(index.depth(id("self")), index.size());
        sort_by_depth(ids, index);
        // Every row of the cycle is expanded: the walk still shows each once.
        const auto shown = index.visible([](std::uint64_t) { return true; });
        EXPECT_THAT(shown, ElementsAre(std::pair{id("top"), std::uint64_t{0}}));
    });
    // Rows on or under a cycle sort after every finite depth, in input order.
    EXPECT_THAT(ids, ElementsAre(id("top"), id("below"), id("self"), id("a")));
}

TEST(TreeIndex, SortByDepthIsStableAndPutsUnknownIdsAtTheTop) {
    std::vector<Item> items{{"r", std::nullopt}, {"c1", "r"}, {"c2", "r"}, {"g", "c1"}, {"lost", "gone"}};
    auto model = model_of(items);
    model->rebuild();
    struct Case {
        const char* what;
        std::vector<std::uint64_t> input, expected;
    };
    std::vector<Case> cases{
        {"empty", {}, {}},
        {"one", {id("g")}, {id("g")}},
        {"depths 2, 0, 1", {id("g"), id("r"), id("c1")}, {id("r"), id("c1"), id("g")}},
        {"equal depths keep their order", {id("c2"), id("c1")}, {id("c2"), id("c1")}},
        {"unknown and orphaned ids are top level", {id("g"), id("unknown"), id("lost")},
         {id("unknown"), id("lost"), id("g")}},
    };
    Case long_case{"a long list", {}, {}};
    for (int i = 0; i < 8; ++i) long_case.input.insert(long_case.input.end(), {id("g"), id("c1"), id("r")});
    for (const char* key : {"r", "c1", "g"})
        for (int i = 0; i < 8; ++i) long_case.expected.push_back(id(key));
    cases.push_back(long_case);
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        model->with_index([&](const TreeIndex& index) { sort_by_depth(c.input, index); });
        EXPECT_EQ(c.input, c.expected);
    }
}

TEST(TreeIndex, RowsAreFoundByTheirExactElementIdentifierInItemOrder) {
    std::vector<Item> items{{"a", std::nullopt}, {"b", std::nullopt}, {"c", std::nullopt}};
    auto model = model_of(items);
    model->rebuild();
    const auto element_id = std::make_shared<const std::function<std::string(const std::string&)>>(
        [](const std::string& key) { return key == "a" ? std::string("row-x") : "row-" + key; });
    EXPECT_EQ(find_row_by_element_id(*model, element_id, "row-b"), id("b"));
    EXPECT_EQ(find_row_by_element_id(*model, element_id, "Row-b"), std::nullopt);
    EXPECT_EQ(find_row_by_element_id(*model, element_id, "row-b "), std::nullopt);
    EXPECT_EQ(find_row_by_element_id(*model, nullptr, "row-b"), std::nullopt);

    const auto twice = std::make_shared<const std::function<std::string(const std::string&)>>(
        [](const std::string& key) { return key == "a" ? std::string("other") : std::string("same"); });
    EXPECT_EQ(find_row_by_element_id(*model, twice, "same"), id("b"));
}

TEST(TreeIndex, RowSignalsCarryTheItemOfAnId) {
    testing::on_fresh_thread([] {
        std::vector<Item> items{{"a", std::nullopt}, {"b", "a"}};
        auto model = model_of(items);
        model->rebuild();
        const Owner owner = create_owner();
        const auto pair = with_owner(owner, [&] { return model->row_signals(id("b")); });
        ASSERT_TRUE(pair);
        EXPECT_EQ(pair->key.get_untracked(), "b");
        model->write_row(id("a"), *pair);
        EXPECT_EQ(pair->item.get_untracked().first, "a");
        EXPECT_FALSE(model->row_signals(id("zzz")));
        dispose_owner(owner);
    });
}

} // namespace
} // namespace kuv
