/*
 * Installs toolbar items under an owner on a recording tree and checks the published records, the
 * changes sent to the bar and what the items' actions do. Installing alone is not enough for these
 * checks: they rebuild the bar and then look items up by id among those published. Clicks go
 * through menu actions, while toggles and choices take a value from the user. An item lasts as
 * long as the owner it was installed under, and a source that runs again must drop the handlers
 * and effects of its earlier run.
 */
#include <kuv/tree/testing/recording_tree.hpp>

#include <kuv/core/tree_ops.hpp>
#include <kuv/layout/layout.hpp>
#include <kuv/localization/localizer.hpp>
#include <kuv/pieces/label.hpp>
#include <kuv/pieces/modifiers.hpp>
#include <kuv/pieces/toolbar.hpp>
#include <kuv/reactive/effect.hpp>
#include <kuv/reactive/signal.hpp>
#include <kuv/spec/navigation_props.hpp>

#include <gmock/gmock.h>

namespace kuv::testing {
namespace {

std::vector<std::string> published_ids() {
    std::vector<std::string> ids;
    for (const auto& item : toolbar::published_items()) ids.push_back(item.id);
    return ids;
}

// Looks an item up in a fresh copy of the published list and returns null for an unknown id. The
// copy is static so that the pointer outlives the call, but each call replaces it: a pointer from
// published("silent") must not be used after published("more"). Callers therefore finish with one
// item before they ask for the next.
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
        // The toggle's title is localized when the item is made, so the locale has to be set
        // before the items are created.
        localization::set_locale("en");
        int added = 0;
        const Owner page = create_child_owner(owner);
        with_owner(page, [&] {
            mount_piece(label("page") | with_toolbar({ToolbarItem::button("add", "Add", [&] { ++added; }),
                                                 sidebar_toggle_item(window)}),
                        window);
        });
        // Installed under the outer owner, this item is the one that must survive when the page is
        // disposed.
        with_owner(owner, [&] { install_toolbar(scope::current_key(), std::vector{ToolbarItem::button("other", "Other", [] {})}); });
        toolbar::rebuild();
        EXPECT_THAT(published_ids(), ::testing::UnorderedElementsAre("add", "kuv::sidebar_toggle", "other"));
        const ToolbarItemSpec* toggle = published("kuv::sidebar_toggle");
        ASSERT_NE(toggle, nullptr);
        EXPECT_EQ(toggle->title, "Toggle Sidebar");
        EXPECT_EQ(toggle->placement, ToolbarPlace::Start);

        menu::dispatch_action(published("add")->action);
        EXPECT_EQ(added, 1);

        // Takes both of the page's items away, the button and the sidebar toggle, once the bar is
        // rebuilt.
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
        // The enabled flag is checked as a change sent to the bar, whereas the new title is read
        // from the rebuilt record.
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
            // Round i records the handler of the run that read revision i - 1, so the list ends up
            // with those of "Item 0" to "Item 999". The set below then makes the source run again.
            handlers.push_back(toolbar::command_id(published("item")->action));
            revision.set(i);
            drain_effects();
        }
        toolbar::rebuild();
        EXPECT_EQ(published("item")->title, "Item 1000");
        const auto live = std::ranges::count_if(handlers, [](std::uint64_t id) { return menu::action_handler(id) != nullptr; });
        // The handler of "Item 1000" was never recorded, so none of the thousand in the list may
        // still exist.
        EXPECT_EQ(live, 0);
        EXPECT_NE(menu::action_handler(toolbar::command_id(published("item")->action)), nullptr);
    });
}

// The toggle hides the sidebar of its split view, never the navigation
// itself, whose columns would all go with it.
TEST(Toolbar, TheSidebarToggleShowsOnceHidesAndShowsTheSidebarAndKeepsItsTitle) {
    with_recording_tree([](RecordingTree::Menus&, Owner owner, NodeId window) {
        localization::set_locale("en");
        const NodeId nav = with_tree([&](Tree& tree) {
            return tree.create_node("kuv.nav", AnyValue::make<NavProps>(NavProps{}), std::make_shared<PassThroughDelegate>(),
                                    {}, kuv::NativeView::Own, kuv::MeasureBoundary::Passes, owner);
        });
        with_owner(owner, [&] {
            // Both items have the same id. The bar shows one, and its action belongs to this first
            // installation, which targets the navigation node.
            install_toolbar(scope::current_key(), std::vector{sidebar_toggle_item(nav)});
            install_toolbar(scope::current_key(), std::vector{sidebar_toggle_item(window)});
        });
        // The title was taken when the items were made, so the German locale must not change it
        // even after a rebuild.
        localization::set_locale("de");
        drain_effects();
        toolbar::rebuild();
        EXPECT_THAT(published_ids(), ::testing::ElementsAre("kuv::sidebar_toggle"));
        EXPECT_EQ(published("kuv::sidebar_toggle")->title, "Toggle Sidebar") << "fixed when the item was made";

        const auto shown = [&] {
            return with_tree([&](Tree& tree) {
                const auto* node = static_cast<HeadlessTree&>(tree).node(nav);
                // The pair is the visibility of the navigation itself and then that of its
                // sidebar, negated so that true means shown in both places.
                return std::pair(node->visible, !node->split->sidebar_hidden);
            });
        };
        // Keeps the action's number rather than the pointer from published(), so it can be used
        // for both clicks.
        const std::uint64_t toggle = published("kuv::sidebar_toggle")->action;
        menu::dispatch_action(toggle);
        EXPECT_EQ(shown(), std::pair(true, false)) << "the first installation's toggle hides the sidebar alone";
        menu::dispatch_action(toggle);
        EXPECT_EQ(shown(), std::pair(true, true));
        localization::set_locale("en");
    });
}

// The items of one installation, published.
void install(Owner owner, std::vector<ToolbarItem> items) {
    with_owner(owner, [&] { install_toolbar(scope::current_key(), std::move(items)); });
    // Rebuilds at once, so callers can look up their items as soon as this returns.
    toolbar::rebuild();
}

TEST(ToolbarItems, AChoiceShowsItsClampedSelectionAndActsBothWays) {
    with_recording_tree([](RecordingTree::Menus& menus, Owner owner, NodeId) {
        // The options have indexes 0 to 2, so a selection of 7 is out of range and is shown as 2.
        auto selected = create_signal(owner, std::uint64_t{7});
        int picked = 0;
        ToolbarItem item = ToolbarItem::make(
            "sort", toolbar_control::Choice{{{"Title", {}}, {"Date", {}}, {"Priority", IconSymbol{3}}}, selected});
        item.on_activate = std::make_shared<const std::function<void()>>([&] { ++picked; });
        install(owner, {std::move(item)});

        const auto* shown = std::get_if<toolbar_kind::Segmented>(&published("sort")->kind);
        ASSERT_NE(shown, nullptr);
        EXPECT_EQ(shown->selected, 2U) << "past the last option shows the last one";
        EXPECT_EQ(shown->options[2], (SegmentOption{"Priority", IconSymbol{3}}));

        // A change by the program goes to the bar as a selection but does not run the item's
        // action: `picked` ends at 1, from the user's choice alone.
        selected.set(1);
        drain_effects();
        EXPECT_THAT(menus.changes, ::testing::Contains(ToolbarItemChange{"sort", toolbar_change::Selection{1}}));

        // A choice by the user does both: it writes the index to the signal and runs the action.
        set_toolbar_item_value(published("sort")->action, toolbar_value::Selection{0});
        EXPECT_EQ(selected.get_untracked(), 0U);
        EXPECT_EQ(picked, 1);
    });
}

TEST(ToolbarItems, ASignalToggleWritesTheUsersStateAndShowsTheSignals) {
    with_recording_tree([](RecordingTree::Menus& menus, Owner owner, NodeId) {
        auto starred = create_signal(owner, false);
        install(owner, {ToolbarItem::make("starred", toolbar_control::SignalToggle{starred})});
        EXPECT_EQ(std::get<toolbar_kind::Toggle>(published("starred")->kind).on, false);

        // The value comes from the user, so the signal is written, but the bar, which already
        // shows it, gets no change.
        set_toolbar_item_value(published("starred")->action, toolbar_value::Flag{true});
        EXPECT_TRUE(starred.get_untracked());
        drain_effects();
        EXPECT_THAT(menus.changes, ::testing::Not(::testing::Contains(ToolbarItemChange{"starred", toolbar_change::Flag{true}})))
            << "the user's own change does not travel back";

        // The same signal set by the program differs from what the bar shows, so this time a
        // change is sent.
        starred.set(false);
        drain_effects();
        EXPECT_THAT(menus.changes, ::testing::Contains(ToolbarItemChange{"starred", toolbar_change::Flag{false}}));
    });
}

TEST(ToolbarItems, AComputedToggleAlwaysShowsTheComputedState) {
    with_recording_tree([](RecordingTree::Menus& menus, Owner owner, NodeId) {
        auto archived = create_signal(owner, false);
        bool honour = false;
        ToolbarItem item = ToolbarItem::make(
            "archive", toolbar_control::ComputedToggle{std::make_shared<const std::function<bool()>>([archived] { return archived.get(); })});
        item.on_activate = std::make_shared<const std::function<void()>>([&] {
            // The toggle cannot write a computed state itself; it depends on this action to change
            // the source. While `honour` is false the action ignores the click.
            if (honour) archived.set(!archived.get_untracked());
        });
        install(owner, {std::move(item)});

        // The user asks for true while the computed state stays false, so false must be sent to
        // bring the bar back in line. No drain comes before the check: the change is already
        // recorded when this call returns.
        set_toolbar_item_value(published("archive")->action, toolbar_value::Flag{true});
        EXPECT_FALSE(archived.get_untracked());
        ASSERT_FALSE(menus.changes.empty());
        EXPECT_EQ(menus.changes.back(), (ToolbarItemChange{"archive", toolbar_change::Flag{false}}))
            << "an action that changes nothing puts the toggle back";

        honour = true;
        set_toolbar_item_value(published("archive")->action, toolbar_value::Flag{true});
        EXPECT_TRUE(archived.get_untracked());
        // Now the action turned the source on, so the last state sent agrees with what the user
        // asked for.
        EXPECT_EQ(menus.changes.back(), (ToolbarItemChange{"archive", toolbar_change::Flag{true}}));
    });
}

TEST(ToolbarItems, TextsPlacementAndMenusReachTheRecord) {
    with_recording_tree([](RecordingTree::Menus&, Owner owner, NodeId window) {
        int chosen = 0;
        ToolbarItem silent = ToolbarItem::make("silent", toolbar_control::Button{});
        silent.tooltip = "Does nothing";
        silent.placement = ToolbarPlace::AfterStart;
        ToolbarItem more = ToolbarItem::make(
            "more", toolbar_control::Menu{{PieceMenuItem::command("Export", [&] { ++chosen; }), PieceMenuItem::separator()}});
        // The scope has to be open while the items are installed and closed again afterwards. It
        // gets no gate here, so nothing can hide the bar.
        toolbar::push_scope(window, 9, window, nullptr);
        install(owner, {std::move(silent), std::move(more)});
        toolbar::pop_scope();

        const ToolbarItemSpec* shown = published("silent");
        ASSERT_NE(shown, nullptr);
        EXPECT_EQ(shown->action, 0U) << "a button without an action gets none";
        // The title stays empty when none is given; the id does not stand in for it.
        EXPECT_EQ(shown->title, "");
        EXPECT_EQ(shown->tooltip, "Does nothing");
        EXPECT_EQ(shown->placement, ToolbarPlace::AfterStart);

        // This refers into the list held by published(), so it is valid only until the next
        // lookup. The lookup here also ends the use of `shown`.
        const auto& entries = std::get<toolbar_kind::Menu>(published("more")->kind).entries;
        ASSERT_EQ(entries.size(), 2U);
        // The first entry is the command, and the separator after it counts as an entry of its
        // own, which makes two.
        menu::dispatch_action(entries[0].item()->action);
        EXPECT_EQ(chosen, 1);
    });
}

TEST(ToolbarItems, AThousandReRunsLeaveOneToggleHandlerAndOneEffect) {
    with_recording_tree([](RecordingTree::Menus& menus, Owner owner, NodeId) {
        auto revision = create_signal(owner, 0);
        auto starred = create_signal(owner, false);
        with_owner(owner, [&] {
            install_toolbar(scope::current_key(), ToolbarSource([revision, starred] {
                                ToolbarItem item = ToolbarItem::make("starred", toolbar_control::SignalToggle{starred});
                                // Reading the revision here is what subscribes the source, so each
                                // new revision builds a new toggle with its own handler and
                                // effect.
                                item.title = "Starred " + std::to_string(revision.get());
                                return std::vector{std::move(item)};
                            }));
        });
        std::vector<std::uint64_t> handlers;
        for (int i = 1; i <= 1000; ++i) {
            toolbar::rebuild();
            handlers.push_back(toolbar::command_id(published("starred")->action));
            revision.set(i);
            drain_effects();
        }
        toolbar::rebuild();
        handlers.pop_back();  // the last run's own
        // If one of these old handlers were still in place, it would write true into `starred` and
        // the check below would fail.
        for (const std::uint64_t handler : handlers) set_toolbar_item_value(handler, toolbar_value::Flag{true});
        EXPECT_FALSE(starred.get_untracked()) << "earlier runs' handlers are gone";

        // Clears what the thousand rounds recorded, so the exact match below counts only changes
        // caused by the next set. Each effect left over from an earlier run would add another
        // entry.
        menus.changes.clear();
        starred.set(true);
        drain_effects();
        EXPECT_THAT(menus.changes, ::testing::ElementsAre(ToolbarItemChange{"starred", toolbar_change::Flag{true}}))
            << "only the last run's effect follows the signal";
    });
}

TEST(ToolbarItems, ABuildScopesGateDecidesWhetherItsBarsShow) {
    with_recording_tree([](RecordingTree::Menus&, Owner owner, NodeId window) {
        auto shown = create_signal(owner, true);
        ToolbarGate gate = std::make_shared<const std::function<bool()>>([shown] { return shown.get(); });
        // The cast is needed because the gate type points to a const function while the scope
        // takes a pointer to a non-const one. Both share ownership of the same closure.
        toolbar::push_scope(window, 0, window, std::const_pointer_cast<std::function<bool()>>(gate));
        install(owner, {ToolbarItem::button("page", "Page", [] {})});
        // The gate stays with the installed items after the scope is closed: it hides them further
        // down, when no scope is open any more.
        toolbar::pop_scope();
        EXPECT_THAT(published_ids(), ::testing::ElementsAre("page"));

        shown.set(false);
        // No rebuild is asked for here. The gate's read of `shown` is tracked, so draining the
        // effects is enough to empty the bar.
        drain_effects();
        EXPECT_TRUE(published_ids().empty()) << "the bar is rebuilt when what the gate reads changes";
    });
}

} // namespace
} // namespace kuv::testing
