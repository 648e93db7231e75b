/*
 * Checks on the headless tree how installed preferences turn into page titles, sections, group
 * rows and sub-page content. A test typically gets a registry from install(), passes it to one of
 * the builders, mounts the result under the fixture's root and then looks for element ids, node
 * kinds or frames. Mounting and signal changes are followed by a drain of the effects, so that the
 * expectations see the settled tree.
 */
#include <kuv/tree/testing/core_fixture.hpp>

#include <kuv/core/tree_ops.hpp>
#include <kuv/localization/localizer.hpp>
#include <kuv/piece-settings/pages.hpp>
#include <kuv/piece-settings/rows.hpp>
#include <kuv/pieces/label.hpp>
#include <kuv/pieces/modifiers.hpp>
#include <kuv/reactive/effect.hpp>

#include <gmock/gmock.h>

namespace kuv::settings {
namespace {

using testing::HeadlessTree;

// Every row made here has the same text, so the tests tell rows apart by element id alone.
SettingsRow caption(std::string id) { return SettingsRow::caption(std::string("Caption")).id_text(std::move(id)); }

class PagesTest : public testing::CoreTest {
protected:
    void SetUp() override {
        CoreTest::SetUp();
        localization::set_locale("en");
    }
    // The piece is consumed by its mount, which runs under the fixture's owner so that the effects
    // it creates have one. Repeated calls add to the same root; nothing mounted earlier is removed
    // here.
    void mount(AnyPieceBox piece) {
        with_owner(owner, [&] { std::move(*piece).mount(root); });
        drain_effects();
    }
    // Tells whether the id is present in the tree, not whether the element has a size or a place
    // on a screen.
    static bool shown(std::string_view element_id) { return tree::find_by_element_id(element_id).has_value(); }
};

TEST_F(PagesTest, PageTitlesNameGroupsSubPagesOrTheSegmentItself) {
    auto hidden = SettingsGroup("hidden", std::string("Hidden"));
    hidden.visible = std::make_shared<const std::function<bool()>>([] { return false; });
    Preferences{}.group(SettingsGroup("sync", std::string("Sync"))).group(std::move(hidden)).install();
    struct Case {
        std::string segment, title;
    };
    // A visible group gives its title, while a group whose condition is false is treated like an
    // unknown name and gives the segment back. For "page:Advanced" the prefix is dropped, which
    // leaves "Advanced".
    for (const Case& c : {Case{"sync", "Sync"}, Case{"hidden", "hidden"}, Case{"page:Advanced", "Advanced"},
                          Case{"nowhere", "nowhere"}}) {
        SCOPED_TRACE(c.segment);
        EXPECT_EQ(settings_page_title(c.segment), c.title);
    }
}

TEST_F(PagesTest, ASectionWhoseRowsAllFallAwayIsLeftOutWithItsHeader) {
    const auto registry = Preferences{}.install();
    const auto never = [](std::string id) {
        SettingsRow row = caption(std::move(id));
        row.requirement = std::make_shared<const std::function<bool()>>([] { return false; });
        return row;
    };
    // Both requirements are false, so no row is left and the builder returns an empty result
    // instead of a header over nothing.
    EXPECT_FALSE(section_piece(registry, SettingsSection{}.header_text(std::string("Gone")).row(never("a")).row(never("b"))));
    // One of two rows is left, which is enough to keep the section; "c" must still be missing from
    // it.
    auto kept = section_piece(registry, SettingsSection{}.header_text(std::string("Kept")).row(never("c")).row(caption("d")));
    ASSERT_TRUE(kept);
    mount(std::move(*kept));
    EXPECT_FALSE(shown("c"));
    EXPECT_TRUE(shown("d"));
}

// A section without header or footer is a padded card: a container of its
// own around the rows, which stand 10 apart inside a padding of 14.
TEST_F(PagesTest, APlainSectionIsAContainerAroundItsPaddedRows) {
    const auto registry = Preferences{}.install();
    auto section = section_piece(registry, SettingsSection{}.row(caption("first")).row(caption("second")));
    ASSERT_TRUE(section);
    // Mounted by hand rather than through the helper because the id of the outermost node is
    // needed to walk down to the rows.
    const NodeId card = with_owner(owner, [&] { return std::move(**section).mount(root); });
    drain_effects();
    // The frames read below come from a layout pass, so it has to run after the mount has settled.
    tree::relayout();
    EXPECT_EQ(headless->node(card)->kind, "kuv.container");
    ASSERT_EQ(headless->node(card)->children.size(), 1u);
    const NodeId padded = headless->node(card)->children.front();
    EXPECT_EQ(headless->node(padded)->kind, "kuv.layout");
    ASSERT_EQ(headless->node(padded)->children.size(), 1u);
    const NodeId rows = headless->node(padded)->children.front();
    EXPECT_EQ(headless->node(rows)->children.size(), 2u);
    const auto inset = headless->node(rows)->frame;
    ASSERT_TRUE(inset);
    EXPECT_EQ(inset->x, 14);
    EXPECT_EQ(inset->y, 14);
    const auto first = tree::frame(*tree::find_by_element_id("first"));
    const auto second = tree::frame(*tree::find_by_element_id("second"));
    ASSERT_TRUE(first && second);
    // The gap runs from the bottom of the first row to the top of the second: a first row 20 high
    // at y 14 ends at 34, so the second would start at 44.
    EXPECT_EQ(second->y - (first->y + first->height), 10);
}

TEST_F(PagesTest, TappingAGroupRowPushesItsPage) {
    const auto registry = Preferences{}.group(SettingsGroup("sync", std::string("Sync")).row(caption("interval"))).install();
    mount(subpage_row(registry, registry->groups[0]));
    const auto entry = tree::find_by_element_id("prefs_group:sync");
    ASSERT_TRUE(entry);
    HeadlessTree::inject(*entry, ev::Tap{});
    EXPECT_THAT(registry->page_path.get_untracked(), ::testing::ElementsAre(SettingsPage{"sync"}));
}

TEST_F(PagesTest, StackPagesAreGroupsOrRegisteredSubPages) {
    auto hidden = SettingsGroup("hidden", std::string("Hidden")).row(caption("secret"));
    hidden.visible = std::make_shared<const std::function<bool()>>([] { return false; });
    const auto registry = Preferences{}
                              .group(SettingsGroup("sync", std::string("Sync")).row(caption("interval")))
                              .group(std::move(hidden))
                              .install();
    registry->in_app = true;
    // The title becomes the path segment "page:Advanced", and the builder can later be found under
    // that same segment.
    open_subpage(registry, "Advanced", std::make_shared<const PieceBuilder::element_type>([] { return erase(label(std::string("deep")) | id("deep")); }));
    EXPECT_THAT(registry->page_path.get_untracked(), ::testing::ElementsAre(SettingsPage{"page:Advanced"}));
    // All four pages are mounted under one root, so the checks after the loop see them together.
    // The hidden group and the unregistered sub-page must mount without adding their content.
    for (const char* segment : {"sync", "hidden", "page:Advanced", "page:Unknown"}) {
        mount(settings_subpage(registry, SettingsPage{segment}));
    }
    EXPECT_TRUE(shown("prefs_group:sync"));
    EXPECT_TRUE(shown("interval"));
    EXPECT_FALSE(shown("prefs_group:hidden"));
    EXPECT_FALSE(shown("secret"));
    EXPECT_TRUE(shown("deep"));
}

TEST_F(PagesTest, ADynamicGroupPageIsRebuiltWhenItsSectionsChange) {
    auto accounts = create_signal(owner, std::vector<std::string>{"alice"});
    const auto registry =
        Preferences{}
            .group(SettingsGroup("accounts", std::string("Accounts")).row(caption("add")).dynamic([accounts] {
                std::vector<SettingsSection> sections;
                // Reading the signal while the sections are built is what ties the page to it;
                // setting the list below therefore causes the rebuild.
                for (const std::string& name : accounts.get()) sections.push_back(SettingsSection{}.row(caption(name)));
                return sections;
            }))
            .install();
    mount(group_page(registry, registry->groups[0]));
    EXPECT_TRUE(shown("add"));
    EXPECT_TRUE(shown("alice"));
    accounts.set({"bob"});
    drain_effects();
    EXPECT_TRUE(shown("add"));
    EXPECT_TRUE(shown("bob"));
    EXPECT_FALSE(shown("alice")) << "the earlier page went with its rebuild";
}

} // namespace
} // namespace kuv::settings
