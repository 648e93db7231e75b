#include <kuv/tree/testing/recording_tree.hpp>

#include <kuv/core/tree_ops.hpp>
#include <kuv/localization/localizer.hpp>
#include <kuv/pieces/label.hpp>
#include <kuv/pieces/modifiers.hpp>
#include <kuv/pieces/toolbar.hpp>
#include <kuv/reactive/effect.hpp>
#include <kuv/reactive/signal.hpp>

#include <gmock/gmock.h>

namespace kuv::testing {
namespace {

std::vector<std::string> published_ids() {
    std::vector<std::string> ids;
    for (const auto& item : toolbar::published_items()) ids.push_back(item.id);
    return ids;
}

const ToolbarItemSpec* published(std::string_view id) {
    static std::vector<ToolbarItemSpec> items;
    items = toolbar::published_items();
    for (const auto& item : items) {
        if (item.id == id) return &item;
    }
    return nullptr;
}

TEST(Toolbar, AnInstallationLastsAsLongAsItsOwner) {
    with_recording_tree([](RecordingTree::Menus&, Owner owner, NodeId window) {
        localization::set_locale("en");
        int added = 0;
        const Owner page = create_child_owner(owner);
        with_owner(page, [&] {
            mount_piece(label("page") | with_toolbar({ToolbarItem::button("add", "Add", [&] { ++added; }),
                                                 sidebar_toggle_item(window)}),
                        window);
        });
        with_owner(owner, [&] { install_toolbar(scope::current_key(), std::vector{ToolbarItem::button("other", "Other", [] {})}); });
        toolbar::rebuild();
        EXPECT_THAT(published_ids(), ::testing::UnorderedElementsAre("add", "kuv::sidebar_toggle", "other"));
        const ToolbarItemSpec* toggle = published("kuv::sidebar_toggle");
        ASSERT_NE(toggle, nullptr);
        EXPECT_EQ(toggle->title, "Toggle Sidebar");
        EXPECT_EQ(toggle->placement, 1);

        menu::dispatch_action(published("add")->action);
        EXPECT_EQ(added, 1);

        dispose_owner(page);
        toolbar::rebuild();
        EXPECT_THAT(published_ids(), ::testing::ElementsAre("other"));
    });
}

TEST(Toolbar, ReactiveTitlesAndEnabledFlagsFollowTheirSources) {
    with_recording_tree([](RecordingTree::Menus& menus, Owner owner, NodeId) {
        auto name = create_signal(owner, std::string("Sync"));
        auto online = create_signal(owner, true);
        ToolbarItem item = ToolbarItem::button("sync", [name] { return name.get(); }, [] {});
        item.enabled = [online] { return online.get(); };
        with_owner(owner, [&] { install_toolbar(scope::current_key(), std::vector{std::move(item)}); });
        toolbar::rebuild();

        name.set("Syncing");
        online.set(false);
        drain_effects();
        toolbar::rebuild();
        ASSERT_NE(published("sync"), nullptr);
        EXPECT_EQ(published("sync")->title, "Syncing");
        EXPECT_THAT(menus.changes, ::testing::Contains(ToolbarItemChange{"sync", toolbar_change::Enabled{false}}));
    });
}

TEST(Toolbar, AThousandReRunsOfAClosureSourceLeaveOnlyTheLastRunsHandler) {
    with_recording_tree([](RecordingTree::Menus&, Owner owner, NodeId) {
        auto revision = create_signal(owner, 0);
        with_owner(owner, [&] {
            install_toolbar(scope::current_key(), ToolbarSource([revision] {
                                return std::vector{ToolbarItem::button("item", "Item " + std::to_string(revision.get()), [] {})};
                            }));
        });
        std::vector<std::uint64_t> handlers;
        for (int i = 1; i <= 1000; ++i) {
            toolbar::rebuild();
            handlers.push_back(toolbar::command_id(published("item")->action));
            revision.set(i);
            drain_effects();
        }
        toolbar::rebuild();
        EXPECT_EQ(published("item")->title, "Item 1000");
        const auto live = std::ranges::count_if(handlers, [](std::uint64_t id) { return menu::action_handler(id) != nullptr; });
        EXPECT_EQ(live, 0);
        EXPECT_NE(menu::action_handler(toolbar::command_id(published("item")->action)), nullptr);
    });
}

} // namespace
} // namespace kuv::testing
