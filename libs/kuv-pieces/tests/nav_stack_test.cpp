/*
 * Mounts a navigation stack on a headless tree and checks what it sends to its native node, which
 * pages stand under that node and what its page list holds. The list is a signal that works both
 * ways: a test writes it and the stack pushes or pops pages, or a test injects a back request,
 * calls the nav functions or plants saved state and the stack changes the list. Effects carry
 * these changes, so a test drains them after an event or a route before it looks at the result.
 * The nav functions and the installed store are reached without a fixture object, which is why
 * each test resets them.
 */
#include "memory_nav_store.hpp"
#include "nav_commands.hpp"
#include "published_toolbar.hpp"

#include <kuv/tree/testing/core_fixture.hpp>

#include <kuv/core/node_creation.hpp>
#include <kuv/layout/layout.hpp>
#include <kuv/nav/nav_store.hpp>
#include <kuv/pieces/label.hpp>
#include <kuv/pieces/nav_stack.hpp>

#include <kuv/menu/toolbar.hpp>
#include <kuv/pieces/modifiers.hpp>
#include <kuv/pieces/toolbar.hpp>
#include <gmock/gmock.h>

#include <cstdlib>
#include <map>

namespace kuv::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::UnorderedElementsAreArray;


// The name serves as segment and, prefixed, as title, so the routes, saved paths and commands
// expected by the tests can be written out by hand.
struct TestPage {
    std::string name;
    std::string segment() const { return name; }
    std::string title() const { return "Title " + name; }
    static std::optional<TestPage> from_segment(std::string_view segment) {
        // The one segment that does not convert; the route and restore tests use it to see what a
        // refusal does to the segments around it.
        if (segment == "bad") return std::nullopt;
        return TestPage{std::string(segment)};
    }
    friend bool operator==(const TestPage&, const TestPage&) = default;
};
// Fails here, with a short message, if the page type stops meeting what the stack asks of it.
static_assert(StackPage<TestPage>);

class NavStackTest : public CoreTest {
protected:
    // The page signal is created under the base fixture's owner, so the base set-up has to run
    // first. Navigation is reset before the store goes in, so that each test starts without hosts
    // from an earlier one.
    void SetUp() override {
        CoreTest::SetUp();
        nav::reset();
        NavStateStore::install(store);
        pages.emplace(create_signal(owner, std::vector<TestPage>()));
    }
    // The store is taken out before the base tear-down, so nothing that happens while the tree
    // goes away can reach it. The reset comes last, once the mounted stacks are gone.
    void TearDown() override {
        NavStateStore::install(nullptr);
        CoreTest::TearDown();
        nav::reset();
    }

    // Every call describes a new stack over the same page signal, so two stacks mounted in one
    // test follow the same list.
    NavStack<TestPage> stack() {
        return NavStack<TestPage>(*pages, erase(label("root")))
            .title("Settings")
            .page_view([this](const TestPage& page) {
                // Registered under the owner that is current while the page is built, so the name
                // lands in `closed` when that owner is disposed. The page is captured by value
                // because the cleanup runs long after this call has returned.
                on_cleanup(current_owner(), [this, page] { closed.push_back(page.name); });
                return erase(label("page " + page.name));
            })
            .nodes([this](NodeId parent, const std::string&, const std::shared_ptr<NavPageMap>&) {
                       // Remembers the navigation node it makes. A test can thus compare it with
                       // what the mount returned, or see that this function never ran.
                       return nav_node = create_layout_child(parent, std::make_shared<PassThroughDelegate>());
                   },
                   [](NodeId nav, const NavPageRequest&, const std::shared_ptr<NavPageMap>&) {
                       // Page nodes become children of the navigation node, the order shown()
                       // relies on.
                       return create_layout_child(nav, std::make_shared<PassThroughDelegate>());
                   });
    }
    // Mounting consumes the piece, hence the moves; the fixture's owner is current meanwhile, so
    // the stack's effects belong to it.
    NodeId mount(NavStack<TestPage> piece, NodeId parent) {
        return with_owner(owner, [&] { return std::move(piece).mount(parent); });
    }
    // Replaces the whole list, as an application would, and drains the effects, so the caller can
    // check the result at once.
    void write(std::vector<std::string> names) {
        std::vector<TestPage> list;
        for (auto& name : names) list.push_back(TestPage{std::move(name)});
        pages->set(std::move(list));
        drain_effects();
    }
    // Taking the commands also forgets them. Several tests call this and drop the answer to keep
    // earlier pushes out of the next check.
    std::vector<std::string> commands(NodeId node) { return take_nav_commands(*record, node); }
    // The labels under the navigation node, root page first.
    std::vector<std::string> shown(NodeId node) {
        std::vector<std::string> out;
        for (const NodeId page : headless->node(node)->children) {
            const auto content = tree::first_child(page);
            out.push_back(content ? headless->node_text(*content).value() : "<empty>");
        }
        return out;
    }

    std::shared_ptr<MemoryNavStore> store = std::make_shared<MemoryNavStore>();
    // Optional because the signal can only be made in SetUp, once there is an owner.
    std::optional<Signal<std::vector<TestPage>>> pages;
    // Written by the node function in stack(), not by mount().
    NodeId nav_node;
    std::vector<std::string> closed;
};

TEST_F(NavStackTest, ThePageListIsDiffedKeepingTheCommonPrefix) {
    const NodeId node = mount(stack(), root);
    EXPECT_EQ(node, nav_node);
    EXPECT_THAT(shown(node), ElementsAre("root"));

    write({"a", "b"});
    EXPECT_THAT(shown(node), ElementsAre("root", "page a", "page b"));
    EXPECT_THAT(commands(node), ElementsAre("Pushed:Title a", "Pushed:Title b", "Title:Title b"));

    // Child 0 is the root page and child 1 is page a, so page b is child 2. Its id is kept to look
    // the node up after the pop.
    const NodeId page_b = headless->node(node)->children.at(2);
    // From {a, b} to {a, c} the common prefix is {a}: one pop removes b, one push adds c, and page
    // a is neither rebuilt nor closed. The title follows once, for the page that ends on top.
    write({"a", "c"});
    EXPECT_THAT(commands(node), ElementsAre("Pop", "Pushed:Title c", "Title:Title c"));
    EXPECT_THAT(closed, ElementsAre("b"));
    EXPECT_EQ(headless->node(page_b), nullptr) << "a popped page is released";
    EXPECT_THAT(shown(node), ElementsAre("root", "page a", "page c"));

    write({"a", "c"});
    EXPECT_TRUE(commands(node).empty()) << "the same list builds nothing";

    write({});
    EXPECT_THAT(commands(node), ElementsAre("Pop", "Pop")) << "a fixed title is not sent again";
    EXPECT_THAT(shown(node), ElementsAre("root"));
}

TEST_F(NavStackTest, ANativeBackGesturePopsOnceWithoutAnotherPop) {
    const NodeId node = mount(stack(), root);
    write({"a", "b"});
    commands(node);
    // The native view has removed page b by itself and only reports it. The stack shortens the
    // list and sends the new title; a Pop here would take page a off as well.
    HeadlessTree::inject(node, Value(ev::DismissRequested{ev::DismissReason::AlreadyPopped}));
    drain_effects();
    EXPECT_EQ(pages->get_untracked().size(), 1U);
    EXPECT_THAT(commands(node), ElementsAre("Title:Title a")) << "the view already popped the page";

    // This request asks for the pop instead of reporting one, so the stack shortens the list and
    // sends the Pop itself.
    HeadlessTree::inject(node, Value(ev::DismissRequested{ev::DismissReason::BackRequest}));
    drain_effects();
    EXPECT_TRUE(pages->get_untracked().empty());
    EXPECT_THAT(commands(node), ElementsAre("Pop"));
}

// A page with unsaved edits: the interceptor keeps it on every kind of back
// request and pops it later, once the user confirmed.
TEST_F(NavStackTest, AnInterceptorKeepsThePageOnBackAndMayPopItLater) {
    // The handler keeps each pop action it is given, so the test can run one long after the
    // handler has answered.
    std::vector<NavPopAction> asked;
    bool keep = true;
    const NodeId node = mount(stack().on_back([&](NavPopAction pop) {
        asked.push_back(std::move(pop));
        return keep;
    }), root);
    write({"a", "b"});
    EXPECT_THAT(commands(node), ElementsAre("Pushed:Title a", "Pushed:Title b", "Lock:1", "Title:Title b"))
        << "the lock is taken once";

    HeadlessTree::inject(node, Value(ev::DismissRequested{ev::DismissReason::BackRequest}));
    drain_effects();
    // Back answers true although the page stays: the interceptor has dealt with the step, so it
    // must not pass on to another host.
    EXPECT_TRUE(nav::back()) << "the stack took the system back";
    drain_effects();
    ASSERT_EQ(asked.size(), 2U);
    EXPECT_EQ(pages->get_untracked().size(), 2U) << "both requests were refused";
    EXPECT_TRUE(commands(node).empty());

    (*asked.front())();
    drain_effects();
    EXPECT_EQ(pages->get_untracked().size(), 1U) << "the confirmed pop";
    EXPECT_THAT(commands(node), ElementsAre("Pop", "Title:Title a"));

    // From now on the handler answers false, which lets the pop go ahead at once. It is still
    // asked, which makes the third entry in `asked`.
    keep = false;
    HeadlessTree::inject(node, Value(ev::DismissRequested{ev::DismissReason::BackRequest}));
    drain_effects();
    EXPECT_TRUE(pages->get_untracked().empty()) << "an interceptor that declines lets the page go";
    EXPECT_THAT(commands(node), ElementsAre("Pop", "Lock:0")) << "the lock goes with the last page";
    EXPECT_EQ(asked.size(), 3U);
}

TEST_F(NavStackTest, AGestureThatAlreadyPoppedIsNotAskedAndWithoutInterceptorNoLockIsTaken) {
    std::size_t asked = 0;
    const NodeId node = mount(stack().on_back([&](const NavPopAction&) {
        ++asked;
        return true;
    }), root);
    write({"a"});
    commands(node);
    HeadlessTree::inject(node, Value(ev::DismissRequested{ev::DismissReason::AlreadyPopped}));
    drain_effects();
    EXPECT_EQ(asked, 0U) << "the page is gone already";
    EXPECT_TRUE(pages->get_untracked().empty());
    // No Pop, since the native view did that already, but the lock still has to be released once
    // no page is left.
    EXPECT_THAT(commands(node), ElementsAre("Lock:0"));

    // The first stack is still mounted and follows the same list; only the commands of the second
    // one, which has no interceptor, are looked at.
    const NodeId plain = mount(stack(), root);
    write({"a", "b"});
    write({});
    for (const auto& command : commands(plain)) EXPECT_FALSE(command.starts_with("Lock")) << command;
}

TEST_F(NavStackTest, RoutesPushAndEmptyThePages) {
    // It accepts the segment "settings" but refuses pushes and back steps, so whatever follows
    // that segment can only be taken by the stack.
    NavHost outer;  // a host showing "settings", whose page holds the stack
    outer.navigate = [](const std::string& segment) { return segment == "settings"; };
    outer.back = [] { return false; };
    outer.current_segment = [] { return std::string("settings"); };
    outer.push = [](const std::string&) { return false; };
    outer.path = [] { return std::vector<std::string>{"settings"}; };
    outer.priority = [] { return std::uint64_t{0}; };
    outer.is_enabled = [] { return true; };
    (void)nav::register_host(outer);
    mount(std::move(stack().slot(NavSlot{nullptr, 1})), root);
    EXPECT_FALSE(nav::back()) << "an empty stack leaves the step to others";

    // The host takes "settings", the stack turns "a" and "b" into pages, and the current route is
    // put together again from both.
    ASSERT_TRUE(nav::apply_route("settings/a/b"));
    drain_effects();
    EXPECT_THAT(shown(nav_node), ElementsAre("root", "page a", "page b"));
    EXPECT_EQ(nav::current_route(), "settings/a/b");

    // The new rest replaces {a, b}: "c" converts, "bad" does not, and "d" is never reached
    // although it would convert.
    ASSERT_TRUE(nav::apply_route("settings/c/bad/d"));
    drain_effects();
    EXPECT_THAT(shown(nav_node), ElementsAre("root", "page c")) << "a refused segment stops the push";

    EXPECT_TRUE(nav::back());
    drain_effects();
    EXPECT_EQ(nav::current_route(), "settings");
    write({"a"});
    ASSERT_TRUE(nav::apply_route(""));
    drain_effects();
    EXPECT_THAT(shown(nav_node), ElementsAre("root")) << "the empty rest returns to the root page";
}

TEST_F(NavStackTest, ThePageListIsSavedAndRestored) {
    // Each mounted stack gets an owner of its own, so it can be disposed like a closed screen
    // while the fixture lives on.
    const Owner first = with_owner(owner, [] { return create_owner(); });
    with_owner(first, [&] { (void)std::move(stack().state_id("settings")).mount(root); });
    EXPECT_EQ(store->values["settings"], "") << "saved once right after mounting";
    write({"about", "x/y"});
    // The slash separates segments, so one inside a name is stored as %2F; otherwise "x/y" would
    // come back as two pages.
    EXPECT_EQ(store->values["settings"], "about/x%2Fy");
    // The first stack has to go before the cases run, or it would share the list and the key with
    // the stacks that restore.
    dispose_owner(first);

    struct Case {
        const char* name;
        std::string stored;
        bool deep_link;
        std::vector<std::string> expected;
    };
    const std::vector<Case> cases{
        {"every segment converts", "about/x%2Fy", false, {"root", "page about", "page x/y"}},
        {"a refused segment drops the restore", "about/bad", false, {"root"}},
        {"a pending deep link skips it", "about", true, {"root"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts from an empty list, so the pages seen after the mount can only come from the
        // stored string.
        pages->set({});
        store->values["settings"] = c.stored;
        // The variable is set around the mount alone and removed right after it, so the other
        // cases do not see a deep link.
        if (c.deep_link) ::setenv("KUV_DEEPLINK", "kuv://x", 1);
        const Owner again = with_owner(owner, [] { return create_owner(); });
        const NodeId node = with_owner(again, [&] { return std::move(stack().state_id("settings")).mount(root); });
        ::unsetenv("KUV_DEEPLINK");
        EXPECT_THAT(shown(node), ::testing::ElementsAreArray(c.expected)) << "built before the mount returns";
        dispose_owner(again);
    }
}

TEST_F(NavStackTest, InsideAPushingScopeTheStackAttachesAndTakesItsPagesAlong) {
    const NodeId enclosing = create_layout_child(root, std::make_shared<PassThroughDelegate>());
    // Set beforehand to the enclosing node. Had the stack made a node of its own, the function in
    // stack() would have overwritten this, and the check below would fail.
    nav_node = enclosing;
    const NavScope scope{enclosing, std::make_shared<NavPageMap>(), std::make_shared<std::vector<NavBackAction>>(),
                         std::make_shared<bool>(false), std::make_shared<std::uint64_t>(0)};
    const Owner stack_owner = with_owner(owner, [] { return create_owner(); });
    // A piece that runs a callback when mounted. It lets the test mount the stack from within
    // mount_pushed, while the enclosing scope applies, and still under an owner the test can
    // dispose separately.
    struct Holder final : AnyPiece {
        std::function<NodeId(NodeId)> run;
        NodeId mount(NodeId parent) && override { return run(parent); }
    };
    auto holder = std::make_unique<Holder>();
    NodeId root_content;
    holder->run = [&](NodeId parent) {
        return root_content = with_owner(stack_owner, [&] { return std::move(stack()).mount(parent); });
    };
    const NodeId page = create_layout_child(enclosing, std::make_shared<PassThroughDelegate>());
    nav_scope::mount_pushed(scope, std::move(holder), page);
    EXPECT_EQ(headless->node(root_content)->kind, "kuv.label") << "the root content stands for the stack";
    EXPECT_EQ(nav_node, enclosing) << "no node of its own";

    write({"a"});
    // The page that holds the stack and page a: the stack's pages become siblings of its own page
    // under the enclosing node.
    EXPECT_EQ(headless->node(enclosing)->children.size(), 2U);
    EXPECT_EQ(scope.back_actions->size(), 1U);
    commands(enclosing);
    // Disposing the stack while it still has a page must undo all it added to the enclosing scope:
    // the pushed page goes with a Pop, and its back action is withdrawn.
    dispose_owner(stack_owner);
    EXPECT_THAT(commands(enclosing), ElementsAre("Pop"));
    EXPECT_EQ(headless->node(enclosing)->children.size(), 1U);
    EXPECT_TRUE(scope.back_actions->empty());
}


// A page's content puts its items in the bar only while that page is on
// top, the root content's only while no page is pushed; the stack's own
// items stay whichever is on top.
TEST_F(NavStackTest, EachPagesBarItemsShowWhileItIsOnTopAndTheStacksOwnAlways) {
    const auto button = [](std::string id) { return ToolbarItem::button(std::move(id), "Act", [] {}); };
    // Built without stack(), since that one supplies plain layout nodes, while this test needs the
    // navigation node the stack makes by default.
    auto piece = NavStack<TestPage>(*pages, erase(label("root") | with_toolbar({button("root_action")})))
                     .page_view([button](const TestPage& page) {
                         return erase(label("page " + page.name) | with_toolbar({button("action_" + page.name)}));
                     })
                     .toolbar(std::vector{button("done")});
    const NodeId node = mount(std::move(piece), root);
    ASSERT_EQ(headless->node(node)->kind, "kuv.nav") << "a node of its own, as no nodes were given";

    struct Case {
        std::vector<std::string> pages;
        std::vector<std::string> shown;
    };
    const std::vector<Case> cases{
        {{}, {"root_action", "done"}},
        {{"a"}, {"action_a", "done"}},
        {{"a", "b"}, {"action_b", "done"}},
        {{"a"}, {"action_a", "done"}},
        {{}, {"root_action", "done"}},
    };
    // The cases are steps on one mounted stack and depend on their order: going from {a, b} back
    // to {a} must bring back the item of a page that was covered, not rebuilt.
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.pages));
        write(c.pages);
        EXPECT_THAT(published_ids(), UnorderedElementsAreArray(c.shown));
    }
}

} // namespace
} // namespace kuv::testing
