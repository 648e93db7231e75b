/*
 * Exercises the host through which a sidebar takes part in navigation: route segments pick a key
 * by its text, a back step closes the presented entry or clears the selection, and the selection
 * can be saved and restored. The fixture fills a routing record with bindings and shared flags.
 * make_host turns it into a host that tests call directly, while register_host puts one in the nav
 * registry, where apply_route and current_route reach it. That registry outlives a single test, so
 * the fixture resets it before and after each one.
 */
#include "memory_nav_store.hpp"
#include <kuv/tree/testing/core_fixture.hpp>

#include <kuv/core/node_creation.hpp>
#include <kuv/layout/layout.hpp>
#include <kuv/nav/nav.hpp>
#include <kuv/nav/nav_store.hpp>
#include <kuv/pieces/cover.hpp>
#include <kuv/pieces/label.hpp>
#include <kuv/pieces/nav_host.hpp>
#include <kuv/pieces/nav_scope.hpp>
#include <kuv/reactive/effect.hpp>

#include <gmock/gmock.h>

#include "recording_host.hpp"

#include <cstdlib>
#include <map>

namespace kuv::testing {
namespace {

using ::testing::ElementsAre;

class NavHostTest : public CoreTest {
protected:
    void SetUp() override {
        CoreTest::SetUp();
        nav::reset();
        selection.emplace(create_signal(owner, std::string()));
        routing.selection = Binding<std::string>::of(*selection);
        // "inbox" stands in the list twice, so a lookup by text has to cope with duplicates.
        routing.item_keys = std::make_shared<std::vector<std::string>>(std::vector<std::string>{"inbox", "today", "inbox"});
        routing.mode = mode;
        routing.cover_shown = cover_shown;
        routing.presented = presented;
    }
    void TearDown() override {
        // The store is installed through a static call and would otherwise still be in place for
        // the next test.
        NavStateStore::install(nullptr);
        CoreTest::TearDown();
        nav::reset();
    }
    // Builds a host as it would be outside any scope: an empty slot, no gates and depth 0. Change
    // routing before calling this, since the host is made from what routing holds at that moment.
    NavHost host() { return nav_sidebar::make_host(routing, NavSlot{}, {}, 0); }
    // Adds an open gate and a content list, which give a back step an entry to close. A further
    // call makes a fresh signal and binds routing to it, as the loop over the back cases does on
    // each pass.
    void with_gate() {
        gate.emplace(create_signal(owner, true));
        routing.gate = Binding<bool>::of(*gate);
        routing.has_content_list = true;
    }

    std::optional<Signal<std::string>> selection;
    std::optional<Signal<bool>> gate;
    std::shared_ptr<NavMode> mode = std::make_shared<NavMode>(NavMode::Split);
    std::shared_ptr<bool> cover_shown = std::make_shared<bool>(false);
    std::shared_ptr<bool> presented = std::make_shared<bool>(false);
    NavSidebarRouting<std::string> routing;
};

TEST_F(NavHostTest, SegmentsSelectKeysByTheirText) {
    auto h = host();
    // With nothing selected the segment is empty and the path has no entries, rather than one
    // empty entry.
    EXPECT_EQ(h.current_segment(), "");
    EXPECT_TRUE(h.path().empty());

    EXPECT_TRUE(h.navigate("today"));
    EXPECT_EQ(selection->get_untracked(), "today");
    EXPECT_EQ(h.current_segment(), "today");
    EXPECT_THAT(h.path(), ElementsAre("today"));

    EXPECT_FALSE(h.navigate("missing"));
    EXPECT_FALSE(h.push("missing"));
    EXPECT_EQ(selection->get_untracked(), "today") << "an unmatched segment leaves the selection";

    EXPECT_TRUE(h.push("inbox"));
    EXPECT_EQ(selection->get_untracked(), "inbox");
    EXPECT_TRUE(h.navigate(""));
    EXPECT_EQ(selection->get_untracked(), "") << "the empty rest clears the selection";
}

TEST_F(NavHostTest, FindKeyTakesTheFirstMatchAndAnAbsentKeyOnlyMatchesTheEmptyText) {
    EXPECT_EQ(nav_sidebar::find_key<std::string>({"a", "b", "a"}, "a"), "a");
    // The text has to match exactly, including case.
    EXPECT_EQ(nav_sidebar::find_key<std::string>({"a"}, "A"), std::nullopt);
    using Key = std::optional<std::string>;
    const std::vector<Key> keys{Key("x"), std::nullopt};
    // The result is an optional around an optional key. Finding the absent key gives a filled
    // outer value with an empty inner one, whereas a plain nullopt means that no key matched; the
    // explicit std::optional<Key>(Key()) keeps the two apart.
    EXPECT_EQ(nav_sidebar::find_key(keys, ""), std::optional<Key>(Key()));
    EXPECT_EQ(nav_sidebar::find_key(keys, "x"), std::optional<Key>(Key("x")));
    EXPECT_EQ(nav_sidebar::find_key(std::vector<Key>{Key("x")}, ""), std::nullopt);
}

TEST_F(NavHostTest, BackClearsTheSelectionOrClosesThePresentedEntryFirst) {
    struct Case {
        const char* name;
        NavMode mode;
        bool gate_open;
        // What the gated_keys predicate answers, whichever key it is asked about.
        bool shown_for_key;
        bool answer;
        std::string selection_after;
        bool gate_after;
    };
    // In this table the entry closes first only if the mode is split, the gate is open and the
    // list shows for the selected key. In the other rows the selection clears and the gate stays
    // as it was.
    const std::vector<Case> cases{
        {"split: the open entry closes first", NavMode::Split, true, true, true, "today", false},
        {"split with the entry closed: the selection clears", NavMode::Split, false, true, true, "", false},
        {"stack: the selection clears", NavMode::Stack, true, true, true, "", true},
        {"a key the list does not show for: the selection clears", NavMode::Split, true, false, true, "", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        with_gate();
        *mode = c.mode;
        gate->set(c.gate_open);
        const bool shown = c.shown_for_key;
        routing.gated_keys = std::make_shared<const std::function<bool(const std::string&)>>(
            [shown](const std::string&) { return shown; });
        selection->set("today");
        EXPECT_EQ(host().back(), c.answer);
        EXPECT_EQ(selection->get_untracked(), c.selection_after);
        EXPECT_EQ(gate->get_untracked(), c.gate_after);
    }
    selection->set("");
    EXPECT_FALSE(host().back()) << "nothing selected: an outer host may take the step";
}

TEST_F(NavHostTest, BackInAThreeColumnStackWithAPartialListClosesTheCoveredEntry) {
    with_gate();
    *mode = NavMode::Stack;
    *cover_shown = true;
    routing.content_list_level = SupportLevel::Partial;
    routing.three_columns = true;
    selection->set("today");
    // A stack cleared the selection in the table of the test before. Here the entry lies in a
    // shown cover over a partial list, so the gate closes instead and "today" stays selected.
    EXPECT_TRUE(host().back());
    EXPECT_FALSE(gate->get_untracked());
    EXPECT_EQ(selection->get_untracked(), "today");
}

TEST_F(NavHostTest, TheHostFollowsTheGatesAndSlotOfItsScope) {
    auto gate_open = std::make_shared<bool>(true);
    const NavGate gate = std::make_shared<const std::function<bool()>>([gate_open] { return *gate_open; });
    auto number = std::make_shared<std::uint64_t>(7);
    std::optional<std::uint64_t> id;
    // A piece that builds nothing: mounting it runs the callback and returns the parent. This way
    // register_host is called in the middle of a build, while the gate and the scope are in force.
    struct RegisterHost final : AnyPiece {
        std::function<void()> run;
        NodeId mount(NodeId parent) && override {
            run();
            return parent;
        }
    };
    auto piece = std::make_unique<RegisterHost>();
    piece->run = [&] { id = nav_sidebar::register_host(routing, NavSlot{number, 2}); };
    const NavScope scope{root, nullptr, nullptr, nullptr, nullptr};
    with_owner(owner, [&] { nav_scope::mount_gated(gate, scope, std::move(piece), root, {root, 3, root, nullptr}); });
    ASSERT_TRUE(id);
    // Scope and gate are in force only during the build. The host must take hold of the gate while
    // it is registered, because closing it further down still disables the host.
    EXPECT_EQ(nav_scopes::depth(), 0U) << "the scope is popped after the build";
    EXPECT_TRUE(nav_watchers::snapshot().empty()) << "and so is the gate";

    ASSERT_TRUE(nav::apply_route("today"));
    EXPECT_EQ(selection->get_untracked(), "today");
    *gate_open = false;
    EXPECT_FALSE(nav::apply_route("inbox")) << "a closed gate disables the host";
    EXPECT_EQ(selection->get_untracked(), "today");

    // The priority is the number behind the slot's pointer, and the depth is the slot's offset
    // plus the depth passed in: 2 + 3 = 5. Without a slot they are 0 and 3.
    const auto h = nav_sidebar::make_host(routing, NavSlot{number, 2}, {}, 3);
    EXPECT_EQ(h.priority(), 7U);
    *number = 9;
    EXPECT_EQ(h.priority(), 9U) << "the slot is read at each call";
    EXPECT_EQ(h.depth, 5U);
    const auto outside = nav_sidebar::make_host(routing, NavSlot{}, {}, 3);
    EXPECT_EQ(outside.priority(), 0U);
    EXPECT_EQ(outside.depth, 3U);
    EXPECT_TRUE(outside.is_enabled());
}

// A sidebar in a cover's content stands where the cover does: asked before
// the hosts outside it, and one cover deeper.
TEST_F(NavHostTest, ASidebarInACoverTakesTheCoversNumberAndDepth) {
    // An empty value means no cover is presented. The content is built once the signal is set and
    // the effects are drained, and that is when slot is filled and the sidebar registers.
    auto sheet = create_signal(owner, std::optional<std::string>());
    std::optional<NavSlot> slot;
    with_owner(owner, [&] {
        mount_piece(Cover{CoverSettings(sheet,
                                        [&](const std::string&) {
                                            slot = enclosing_slot();
                                            (void)nav_sidebar::register_host(routing, std::nullopt);
                                            return erase(label("sidebar"));
                                        })},
                    root);
    });
    sheet.set("sheet");
    drain_effects();
    ASSERT_TRUE(slot && slot->number);
    EXPECT_GT(*slot->number, 0U) << "the cover's presentation";
    EXPECT_EQ(slot->offset, 1U);

    // A host outside, registered later, is asked first among equals.
    std::vector<std::string> outside;
    (void)nav::register_host(recording_host(outside));
    // The two hosts are not equals: the sidebar carries the number of its cover and takes the
    // route before the later host sees it.
    ASSERT_TRUE(nav::apply_route("today"));
    EXPECT_EQ(selection->get_untracked(), "today");
    EXPECT_TRUE(outside.empty());
    EXPECT_EQ(with_owner(owner, [] { return enclosing_slot().number; }), nullptr) << "outside any cover";
}

TEST_F(NavHostTest, TheHostIsReleasedWithItsOwner) {
    // The sidebar gets an owner of its own, so disposing it takes the host away while the
    // fixture's owner and the selection signal live on.
    const Owner sidebar = with_owner(owner, [] { return create_owner(); });
    with_owner(sidebar, [&] { (void)nav_sidebar::register_host(routing, std::nullopt); });
    selection->set("inbox");
    EXPECT_EQ(nav::current_route(), "inbox");
    dispose_owner(sidebar);
    EXPECT_EQ(nav::current_route(), std::nullopt);
}

TEST_F(NavHostTest, NavigationEventsApplyRoutesAndRunTheInnermostBackAction) {
    with_owner(owner, [&] { (void)nav_sidebar::register_host(routing, std::nullopt); });
    nav_sidebar::on_nav_event(routing, Value(ev::Navigate{"today"}));
    EXPECT_EQ(selection->get_untracked(), "today");

    std::vector<std::string> ran;
    // Makes a back action that logs its name and its argument, so "inner1" is the inner action
    // called with 1.
    const auto action = [&](std::string name) {
        return std::make_shared<const std::function<void(std::uint8_t)>>(
            [&ran, name](std::uint8_t popped) { ran.push_back(name + std::to_string(popped)); });
    };
    routing.back_actions->push_back(action("outer"));
    routing.back_actions->push_back(action("inner"));
    // The action pushed last is the innermost, and it alone runs. AlreadyPopped reaches it as 1
    // and BackRequest as 0. Running does not remove it from the stack, so it answers both events.
    nav_sidebar::on_nav_event(routing, Value(ev::DismissRequested{ev::DismissReason::AlreadyPopped}));
    nav_sidebar::on_nav_event(routing, Value(ev::DismissRequested{ev::DismissReason::BackRequest}));
    EXPECT_THAT(ran, ElementsAre("inner1", "inner0"));

    with_gate();
    *presented = true;
    routing.back_actions->pop_back();
    // The outer action is still on the stack, but with an entry presented the request closes the
    // gate instead and no action runs.
    nav_sidebar::on_nav_event(routing, Value(ev::DismissRequested{ev::DismissReason::BackRequest}));
    EXPECT_FALSE(gate->get_untracked()) << "Escape closes the presented entry";
    EXPECT_THAT(ran, ElementsAre("inner1", "inner0"));
    nav_sidebar::on_nav_event(routing, Value(ev::Clicked{}));
    EXPECT_EQ(ran.size(), 2U);
}

TEST_F(NavHostTest, ANavigationNodeAppliesRoutesAndHandsBackToTheInnermostActionOnly) {
    std::vector<std::string> routes;
    // This host is tied to no owner, so the test keeps its id and releases it at the end.
    const std::uint64_t host_id = nav::register_host(recording_host(routes));

    const Owner scope = create_child_owner(owner);
    const NodeId node = with_owner(scope, [&] { return create_layout_child(root, std::make_shared<PassThroughDelegate>()); });
    auto actions = std::make_shared<std::vector<NavBackAction>>();
    with_owner(scope, [&] { attach_navigation_handler(node, actions); });

    HeadlessTree::inject(node, Value(ev::DismissRequested{ev::DismissReason::BackRequest}));  // none registered
    HeadlessTree::inject(node, Value(ev::Navigate{"inbox"}));
    EXPECT_THAT(routes, ElementsAre("inbox"));

    std::vector<std::string> ran;
    actions->push_back(std::make_shared<const std::function<void(std::uint8_t)>>(
        [&ran](std::uint8_t popped) { ran.push_back("outer" + std::to_string(popped)); }));
    // The innermost action takes itself off the stack while it runs.
    actions->push_back(std::make_shared<const std::function<void(std::uint8_t)>>([&ran, actions](std::uint8_t popped) {
        ran.push_back("inner" + std::to_string(popped));
        // This drops the stack's reference to the function that is running, so the caller has to
        // hold its own copy of the pointer during the call.
        actions->pop_back();
    }));
    // The inner action runs with 1 and removes itself, so the second event finds the outer one on
    // top and runs it with 0.
    HeadlessTree::inject(node, Value(ev::DismissRequested{ev::DismissReason::AlreadyPopped}));
    HeadlessTree::inject(node, Value(ev::DismissRequested{ev::DismissReason::BackRequest}));
    EXPECT_THAT(ran, ElementsAre("inner1", "outer0"));

    dispose_owner(scope);
    HeadlessTree::inject(node, Value(ev::Navigate{"today"}));
    EXPECT_EQ(routes.size(), 1U) << "the handler goes with its owner";
    nav::release_host(host_id);
}

TEST_F(NavHostTest, TheSelectionSaverWritesAtMountAndOnEachChange) {
    auto store = std::make_shared<MemoryNavStore>();
    NavStateStore::install(store);
    with_owner(owner, [&] { nav_sidebar::create_selection_saver(routing.selection, "groups"); });
    selection->set("today");
    drain_effects();
    selection->set("today");
    drain_effects();
    selection->set("");
    drain_effects();
    // The saver writes the current, still empty value when it is created. Setting "today" twice
    // saves it once, and clearing the selection is saved as an empty text instead of being
    // skipped.
    EXPECT_THAT(store->saves, ElementsAre("groups=", "groups=today", "groups="));
}

TEST_F(NavHostTest, TheSavedSelectionIsRestoredUnlessALaunchDeepLinkIsPending) {
    auto store = std::make_shared<MemoryNavStore>();
    NavStateStore::install(store);
    struct Case {
        const char* name;
        // Without a value the store has no entry for "groups", which differs from an empty text:
        // the first leaves the selection alone, the second clears it.
        std::optional<std::string> saved;
        bool deep_link;
        std::string expected;
    };
    const std::vector<Case> cases{
        {"an item's text selects it", "inbox", false, "inbox"},
        {"an empty text clears", "", false, ""},
        {"an unknown text changes nothing", "gone", false, "today"},
        {"nothing saved changes nothing", std::nullopt, false, "today"},
        {"a pending deep link wins", "inbox", true, "today"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        store->values.clear();
        if (c.saved) store->values["groups"] = *c.saved;
        // The variable belongs to the whole process, so it is unset right after the restore. Left
        // in place it would count as a pending link in later cases.
        if (c.deep_link) ::setenv("KUV_DEEPLINK", "kuv://today", 1);
        // Every case starts from "today", so a case that expects "today" shows that the restore
        // changed nothing. That holds for the deep link too: the restore steps back and does not
        // apply the link itself.
        selection->set("today");
        nav_sidebar::restore_selection(routing.selection, *routing.item_keys, "groups");
        ::unsetenv("KUV_DEEPLINK");
        EXPECT_EQ(selection->get_untracked(), c.expected);
    }
}

} // namespace
} // namespace kuv::testing
