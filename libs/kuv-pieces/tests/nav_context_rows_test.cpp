// A sidebar row standing by itself on the headless tree: its keyed element
// id, its tap that chooses the item and its menu as it stands when asked.
#include <kuv/tree/testing/core_fixture.hpp>

#include <kuv/core/tree_ops.hpp>
#include <kuv/pieces/label.hpp>
#include <kuv/pieces/nav_context_rows.hpp>

#include <gmock/gmock.h>

namespace kuv::testing {
namespace {

MenuModel menu_of(std::string title) {
    MenuItem item;
    item.title = std::move(title);
    item.action = 7;
    return {item};
}

TEST_F(CoreTest, AContextRowIsNamedByItsKeyChoosesOnATapAndOffersItsMenu) {
    const auto key = create_signal(owner, std::string("a/b"));
    const auto title = create_signal(owner, std::string("Rename"));
    int chosen = 0;
    const NodeId row = with_owner(owner, [&] {
        return mount_piece(context_row(erase(label("Work")), [title] { return menu_of(title.get_untracked()); },
                                       RowElementId{"sidebar_row", key}, [&] { ++chosen; }),
                           root);
    });
    drain_effects();
    const auto named = tree::find_by_element_id("sidebar_row:a%2Fb");
    ASSERT_TRUE(named);

    HeadlessTree::inject(*named, ev::Tap{});
    EXPECT_EQ(chosen, 1);

    const auto menu = headless->menu_provider_at(row);
    ASSERT_TRUE(menu);
    EXPECT_EQ((*menu)(ev::Point{}), menu_of("Rename"));
    title.set("Rename list");
    EXPECT_EQ((*menu)(ev::Point{}), menu_of("Rename list")) << "built when asked";

    key.set("c");
    drain_effects();
    EXPECT_TRUE(tree::find_by_element_id("sidebar_row:c")) << "the id follows the key";
}

} // namespace
} // namespace kuv::testing
