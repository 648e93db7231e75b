/*
 * Checks a list region that keeps one row per item, matched by key, and reuses a row's node when
 * its item moves or changes. The fixture holds the items in a signal and logs the building and
 * disposal of rows; show sets the list and drains the effects, which is when a mounted region
 * catches up. Calling show before mounting just prepares the first list. The tests compare node
 * ids, titles and the log, which is cleared where the rows built at mount do not matter.
 */
#include <kuv/tree/testing/core_fixture.hpp>

#include <kuv/core/tree_ops.hpp>
#include <kuv/pieces/container.hpp>
#include <kuv/pieces/for_each.hpp>
#include <kuv/pieces/label.hpp>
#include <kuv/pieces/modifiers.hpp>
#include <kuv/reactive/effect.hpp>

#include <gmock/gmock.h>

namespace kuv::testing {
namespace {

using ::testing::ElementsAre;

struct Item {
    std::string key;
    std::string title;
    friend bool operator==(const Item&, const Item&) = default;
};

class ForEachTest : public CoreTest {
protected:
    void SetUp() override {
        CoreTest::SetUp();
        items = create_signal(owner, std::vector<Item>{});
    }

    // Each row is a label inside a padding wrapper, so the row's node is not
    // the label's; every build and disposal is logged.
    NodeId mount() {
        return with_owner(owner, [&] {
            return mount_piece(for_each<Item>(
                                   [this] {
                                       ++item_reads;
                                       return items.get();
                                   },
                                   [](const Item& item) { return item.key; },
                                   [this](RowHandle<Item> row) {
                                       // Copied out of the row, so the cleanup can name the key
                                       // without asking the handle while the row is being
                                       // disposed.
                                       const std::string key = row.key();
                                       log.push_back("build " + key);
                                       on_cleanup(current_owner(), [this, key] {
                                           log.push_back("dispose " + key);
                                           // Records how many rows the region still has at this
                                           // moment, which tells whether disposal comes before or
                                           // after the node is detached.
                                           if (watched) rows_at_disposal.push_back(tree::child_count(*watched));
                                       });
                                       // The title is read from the handle inside the label's own
                                       // function, so a changed item can update this label without
                                       // a new build.
                                       return as_any(label([row] { return row.get().title; }) | padding(2.0));
                                   }),
                               root);
        });
    }
    void show(std::vector<Item> next) {
        items.set(std::move(next));
        drain_effects();
    }
    // The titles of the region's rows, in order.
    std::vector<std::string> titles(NodeId region) const {
        std::vector<std::string> shown;
        for (NodeId row : headless->node(region)->children) {
            const NodeId text = headless->node(row)->children.at(0);
            std::string title = headless->node(text)->props.get<LabelProps>()->text;
            // Text changes are taken from the modifiers sent since creation, and the last one for
            // the label wins. Such an update has to be a Text, since std::get throws on another
            // alternative.
            for (const auto& [target, modifier] : record->modifiers) {
                if (target == text) title = std::get<label_update::Text>(*modifier.get<LabelUpdate>()).text;
            }
            shown.push_back(title);
        }
        return shown;
    }

    Signal<std::vector<Item>> items{std::vector<Item>{}};
    int item_reads = 0;
    std::vector<std::string> log;
    std::optional<NodeId> watched;
    std::vector<std::size_t> rows_at_disposal;
};

TEST_F(ForEachTest, AnEmptyListMakesAnEmptyRegionAndStillSetsItsChildren) {
    record->operations.clear();
    const NodeId region = mount();
    EXPECT_EQ(tree::node_kind(region), "kuv.layout");
    EXPECT_TRUE(headless->node(region)->traits.group) << "a region's rows are laid out by its container";
    EXPECT_EQ(tree::child_count(region), 0U);
    EXPECT_EQ(std::ranges::count(record->operations, "set_children"), 1);
    EXPECT_EQ(item_reads, 2) << "once untracked for the first build, once by the effect's first run";
}

TEST_F(ForEachTest, RowsFollowTheirKeysThroughMovesInsertionsAndRemovals) {
    show({{"a", "A"}, {"b", "B"}, {"c", "C"}});
    const NodeId region = mount();
    const std::vector<NodeId> first = headless->node(region)->children;
    EXPECT_THAT(titles(region), ElementsAre("A", "B", "C"));
    log.clear();

    show({{"c", "C"}, {"a", "A2"}, {"b", "B"}});
    EXPECT_TRUE(log.empty()) << "moves build and dispose nothing";
    // The earlier order was a, b, c, so the new order c, a, b means the old indices 2, 0, 1.
    EXPECT_THAT(headless->node(region)->children, ElementsAre(first[2], first[0], first[1]))
        << "the rows' outermost nodes move";
    EXPECT_THAT(titles(region), ElementsAre("C", "A2", "B")) << "a changed item updates its row in place";

    show({{"d", "D"}, {"a", "A2"}});
    // The new row is built before the gone ones are disposed, and those go in the order they were
    // shown, c before b.
    EXPECT_THAT(log, ElementsAre("build d", "dispose c", "dispose b"));
    EXPECT_THAT(titles(region), ElementsAre("D", "A2"));
    EXPECT_FALSE(tree::contains(first[1])) << "a gone row's node is released once detached";
    EXPECT_TRUE(tree::contains(first[0]));

    show({});
    EXPECT_EQ(tree::child_count(region), 0U);
}

TEST_F(ForEachTest, DuplicateKeysGetARowEachAndReuseOldRowsInOrder) {
    show({{"x", "first"}, {"x", "second"}});
    const NodeId region = mount();
    const std::vector<NodeId> rows = headless->node(region)->children;
    ASSERT_EQ(rows.size(), 2U);
    log.clear();

    // Equal keys are paired by occurrence: the first x takes the first old row, the second takes
    // the second, and the third finds none left and is built.
    show({{"x", "one"}, {"x", "two"}, {"x", "three"}});
    EXPECT_THAT(log, ElementsAre("build x"));
    EXPECT_EQ(headless->node(region)->children[0], rows[0]);
    EXPECT_EQ(headless->node(region)->children[1], rows[1]);
    EXPECT_THAT(titles(region), ElementsAre("one", "two", "three"));
}

TEST_F(ForEachTest, AGoneRowIsDisposedBeforeItsNodeLeaves) {
    show({{"a", "A"}});
    const NodeId region = mount();
    watched = region;
    show({});
    EXPECT_THAT(log, ElementsAre("build a", "dispose a"));
    EXPECT_THAT(rows_at_disposal, ElementsAre(1U)) << "its effects and handlers stop while it is still shown";
    EXPECT_EQ(tree::child_count(region), 0U);
    // Keeps cleanups that run at tear-down from asking for the region's child count.
    watched.reset();
}

TEST_F(ForEachTest, AnUpdateAfterTheRegionLeftTheTreeTouchesNoRow) {
    show({{"a", "A"}});
    const NodeId region = mount();
    // The region goes while its owner is still alive, so a later change of the list must neither
    // build b nor dispose a.
    tree::destroy_subtree(region);
    ASSERT_FALSE(tree::contains(region));
    log.clear();
    show({{"b", "B"}});
    EXPECT_TRUE(log.empty());
}

TEST_F(ForEachTest, RowsInAColumnAreLaidOutByTheColumn) {
    show({{"a", "A"}, {"b", "B"}});
    const NodeId column_node = with_owner(owner, [&] {
        return mount_piece(column(group(for_each<Item>([this] { return items.get(); },
                                                       [](const Item& item) { return item.key; },
                                                       [](RowHandle<Item> row) { return as_any(label(row.key())); })),
                                  5.0),
                           root);
    });
    const NodeId region = headless->node(column_node)->children[0];
    // These rows are bare labels without the padding wrapper, so the size goes straight onto the
    // row's node.
    for (NodeId row : headless->node(region)->children) headless->set_natural_size(row, {30, 10});
    tree::relayout();
    // The first row's height of 10 plus the spacing of 5: the column places the rows itself,
    // although they are children of the region.
    EXPECT_EQ(tree::frame(headless->node(region)->children[1])->y, 15);
}

} // namespace
} // namespace kuv::testing
