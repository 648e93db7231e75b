/*
 * Pins how mounted toolbars become one bar per window and how that bar reaches the native side.
 * Tests mount item lists, which are merged into the published items, and a recording tree keeps
 * what it was sent: packs holds insert and remove steps, changes holds updates of single items.
 * Mounting outside a batch rebuilds at once, while inside a batch the rebuild waits for the end.
 * The later tests follow values from the platform to the lists and handlers, and check the list
 * functions on their own.
 */
#include <kuv/tree/testing/recording_tree.hpp>

#include <kuv/base/log.hpp>
#include <kuv/menu/menu_actions.hpp>
#include <kuv/menu/toolbar.hpp>
#include <kuv/reactive/effect.hpp>
#include <kuv/reactive/signal.hpp>

#include <gtest/gtest.h>

namespace kuv {
namespace {

using testing::RecordingTree;
using testing::with_recording_tree;
using Items = std::vector<ToolbarItemSpec>;

// The placement by its number: the order of the numbers is what the tests pin.
ToolbarItemSpec button(std::string id, std::uint8_t placement = 0, std::uint64_t action = 0) {
    ToolbarItemSpec item;
    item.id = std::move(id);
    // Copies from the item, because the parameter must not be read after the move above.
    item.title = item.id;
    item.placement = static_cast<ToolbarPlace>(placement);
    item.action = action;
    return item;
}

ToolbarItemSpec toggle(std::string id, std::uint64_t action) {
    auto item = button(std::move(id), 0, action);
    item.kind = toolbar_kind::Toggle{};
    return item;
}

std::vector<std::string> ids(const Items& items) {
    std::vector<std::string> out;
    for (const auto& item : items) out.push_back(item.id);
    return out;
}

// "-id" for a removal, "+position:id" for an insertion.
std::vector<std::string> steps(const std::vector<ToolbarOp>& operations) {
    std::vector<std::string> out;
    for (const auto& operation : operations) {
        if (const auto* remove = std::get_if<ToolbarRemove>(&operation)) {
            out.push_back("-" + remove->id);
        } else {
            // A step that is not a removal has to be an insertion; std::get would throw on
            // anything else and fail the test.
            const auto& insert = std::get<ToolbarInsert>(operation);
            out.push_back("+" + std::to_string(insert.position) + ":" + insert.item.id);
        }
    }
    return out;
}

// The false marks a key for the window itself; a toolbar mounted within a pushed scope gets true
// and the scope's node.
ToolbarKey window_key(NodeId window) { return {false, window}; }

TEST(Toolbar, MergesListsByPlacementThenMountOrder) {
    with_recording_tree([](RecordingTree::Menus& menus, Owner, NodeId window) {
        const auto first = toolbar::mount(window_key(window), {button("p5", 5), button("p0", 0), button("p1a", 1)});
        const auto second = toolbar::mount(window_key(window), {button("p4", 4), button("p3", 3), button("p1b", 1),
                                                                button("p2", 2)});
        EXPECT_EQ(second, first + 1);
        // The placement numbers come out in the order 1, 2, 0, 3, 5, 4. Within one placement the
        // mount order decides, so p1a stands before p1b.
        EXPECT_EQ(ids(toolbar::published_items()), (std::vector<std::string>{"p1a", "p1b", "p2", "p0", "p3", "p5", "p4"}));
        ASSERT_EQ(menus.packs.size(), 2u);
        // Positions count in the list as the earlier steps left it. The bar held p1a, p0, p5; p1b
        // at 1 and p2 at 2 push p0 to 3, p3 then fits at 4 in front of p5, and p4 goes to the end
        // at 6.
        EXPECT_EQ(steps(menus.packs[1]), (std::vector<std::string>{"+1:p1b", "+2:p2", "+4:p3", "+6:p4"}));
    });
}

TEST(Toolbar, KeepsTheFirstOfRepeatedIdsAndWarns) {
    with_recording_tree([](RecordingTree::Menus&, Owner, NodeId window) {
        log::Capture capture;
        auto first = button("share");
        first.title = "first";
        auto second = button("share");
        second.title = "second";
        // The batch brings both lists into one rebuild, so the warning is expected exactly once.
        batch([&] {
            toolbar::mount(window_key(window), {first});
            toolbar::mount(window_key(window), {second});
        });
        ASSERT_EQ(toolbar::published_items().size(), 1u);
        EXPECT_EQ(toolbar::published_items()[0].title, "first");
        EXPECT_EQ(capture.messages("kuv_core::toolbar"),
                  (std::vector<std::string>{"toolbar item id share appears twice in one window's bar; only the first is "
                                            "shown (docs/toolbars.md: ids are unique within a bar)"}));

        // Placement counts before mount order when the first of several equal ids is chosen. This
        // list is mounted last, yet its item ranks ahead and its title wins.
        second.placement = ToolbarPlace::Start;
        const auto ranked = toolbar::mount(window_key(window), {second});
        EXPECT_EQ(toolbar::published_items()[0].title, "second");
        toolbar::unmount(ranked);
    });
}

TEST(Toolbar, SendsOnlyTheDifferences) {
    with_recording_tree([](RecordingTree::Menus& menus, Owner, NodeId window) {
        const auto id = toolbar::mount(window_key(window), {button("a"), button("b"), button("c")});
        menus.packs.clear();

        auto retitled = Items{button("a"), button("b"), button("c")};
        // A new title can be changed in place, so one change is sent and no item is removed or
        // inserted.
        retitled[1].title = "Bee";
        set_window_toolbar(id, retitled);
        EXPECT_TRUE(menus.packs.empty());
        ASSERT_EQ(menus.changes.size(), 1u);
        EXPECT_EQ(menus.changes[0], (ToolbarItemChange{"b", toolbar_change::Title{"Bee", std::nullopt}}));

        auto with_icon = retitled;
        // A new icon is not sent as a change in place: the item is removed and inserted again at
        // its old position 1.
        with_icon[1].icon = ToolbarIconName{"share"};
        set_window_toolbar(id, with_icon);
        ASSERT_EQ(menus.packs.size(), 1u);
        EXPECT_EQ(steps(menus.packs[0]), (std::vector<std::string>{"-b", "+1:b"}));

        // From a, b, c to c, a: b is gone and is removed, c is taken out and put back at 0, and a
        // never moves.
        set_window_toolbar(id, {with_icon[2], with_icon[0]});
        EXPECT_EQ(steps(menus.packs.back()), (std::vector<std::string>{"-b", "-c", "+0:c"}));
    });
}

TEST(Toolbar, SwappingTwoItemsMovesTheFirst) {
    with_recording_tree([](RecordingTree::Menus& menus, Owner, NodeId window) {
        const auto id = toolbar::mount(window_key(window), {button("A"), button("B")});
        // One move is enough for a swap: B is taken out and inserted at 0, while A stays where it
        // is.
        set_window_toolbar(id, {button("B"), button("A")});
        ASSERT_EQ(menus.packs.size(), 2u);
        EXPECT_EQ(steps(menus.packs[1]), (std::vector<std::string>{"-B", "+0:B"}));
    });
}

TEST(Toolbar, GatedToolbarsLeaveWithRemovalsOnly) {
    with_recording_tree([](RecordingTree::Menus& menus, Owner, NodeId window) {
        bool shown = true;
        toolbar::mount(window_key(window), {button("kept")});
        // The gate reads shown by reference, so the test can close it later without mounting
        // again.
        const auto gated = toolbar::mount(window_key(window), {button("gated")},
                                          std::make_shared<const std::function<bool()>>([&] { return shown; }));
        menus.packs.clear();
        menus.changes.clear();
        shown = false;
        // The flag is a plain bool that nothing observes, so the rebuild has to be requested by
        // hand.
        toolbar::request_rebuild();
        ASSERT_EQ(menus.packs.size(), 1u);
        // The item that stays causes no step of its own and no change.
        EXPECT_EQ(steps(menus.packs[0]), (std::vector<std::string>{"-gated"}));
        EXPECT_TRUE(menus.changes.empty());

        // Forgetting the window removes gated toolbars too.
        toolbar::forget_window(window);
        // The toolbar is already gone with its window, so this must pass without effect.
        toolbar::unmount(gated);
        EXPECT_TRUE(toolbar::published_items().empty());
    });
}

TEST(Toolbar, CommandIdsSurviveRemountsAndEmptiedBarsStay) {
    with_recording_tree([](RecordingTree::Menus& menus, Owner, NodeId window) {
        const auto handler = menu::register_handler([] {});
        const auto id = toolbar::mount(window_key(window), {button("run", 0, handler)});
        const auto command = toolbar::published_items()[0].action;
        // A published item carries a command id of its own instead of the handler's id. The
        // command leads to the handler through command_id.
        EXPECT_NE(command, handler);
        EXPECT_EQ(toolbar::command_id(command), handler);

        // The emptied bar is still sent to the tree, as a removal of its last item.
        toolbar::unmount(id);
        EXPECT_TRUE(toolbar::published_items().empty());
        EXPECT_EQ(steps(menus.packs.back()), (std::vector<std::string>{"-run"}));
        EXPECT_FALSE(menu::action_handler(handler));  // the last item naming it left

        const auto again = menu::register_handler([] {});
        // Same window and same item path, so the item gets its earlier command back, and that
        // command now leads to the new handler.
        toolbar::mount(window_key(window), {button("run", 0, again)});
        EXPECT_EQ(toolbar::published_items()[0].action, command);
        EXPECT_EQ(toolbar::command_id(command), again);
    });
}

TEST(Toolbar, MenuButtonEntriesGetPathCommandsThatDispatchToTheirHandlers) {
    with_recording_tree([](RecordingTree::Menus&, Owner, NodeId window) {
        int ran = 0;
        const auto handler = menu::register_handler([&] { ++ran; });
        auto more = button("more");
        MenuItem entry;
        entry.action = handler;
        // Separators and unbound entries count in the path. The submenu is entry 1 behind the
        // separator, and the bound entry is 1 behind the empty one, which gives more/1/1.
        more.kind = toolbar_kind::Menu{{MenuSeparator{}, Submenu{"sub", {MenuItem{}, entry}, {}}}};
        toolbar::mount(window_key(window), {more});
        const auto items = toolbar::published_items();
        const auto& published = std::get<toolbar_kind::Menu>(items[0].kind);
        const auto command = published.entries[1].submenu()->entries[1].item()->action;
        EXPECT_EQ(command, toolbar::command_for(window, "more/1/1"));
        // The event carries the command, not the handler id, and still has to reach the handler.
        post_event(std::nullopt, Event(ev::Action{command}));
        EXPECT_EQ(ran, 1);
    });
}

TEST(Toolbar, RefusedOperationsAreOfferedAgain) {
    with_recording_tree([](RecordingTree::Menus& menus, Owner, NodeId window) {
        // The tree turns the steps down, so they must not count as sent.
        menus.accepts = false;
        toolbar::mount(window_key(window), {button("a")});
        EXPECT_TRUE(menus.packs.empty());
        menus.accepts = true;
        // Nothing about the item has changed since; the rebuild offers the same insertion because
        // the native bar still lacks it.
        toolbar::request_rebuild();
        ASSERT_EQ(menus.packs.size(), 1u);
        EXPECT_EQ(steps(menus.packs[0]), (std::vector<std::string>{"+0:a"}));
    });
}

TEST(Toolbar, RequestsInsideABatchRebuildOnce) {
    with_recording_tree([](RecordingTree::Menus& menus, Owner, NodeId window) {
        batch([&] {
            const auto a = toolbar::mount(window_key(window), {button("a")});
            toolbar::mount(window_key(window), {button("b")});
            // Titles are matched by position. This toolbar has one item, so the second pair has
            // nothing to go to and is dropped.
            toolbar::set_titles(a, {{"A", "tip"}, {"ignored", std::nullopt}});
            // No step may leave before the batch ends; both mounts and the titles then arrive as a
            // single pack.
            EXPECT_TRUE(menus.packs.empty());
        });
        ASSERT_EQ(menus.packs.size(), 1u);
        EXPECT_EQ(toolbar::published_items()[0].title, "A");
        EXPECT_EQ(toolbar::published_items()[0].tooltip, "tip");
    });
}

// Each rebuild asks a gated toolbar's gate once, so the gate counts rebuilds.
TEST(ToolbarSchedule, InsideATurnEveryCallQueuesOneRebuildForItsEnd) {
    with_recording_tree([](RecordingTree::Menus&, Owner, NodeId window) {
        int rebuilds = 0;
        toolbar::mount(window_key(window), {button("a")},
                       std::make_shared<const std::function<bool()>>([&] { return ++rebuilds > 0; }));
        // Mounting outside a batch has already rebuilt once, which is the base for the counts
        // below.
        ASSERT_EQ(rebuilds, 1);

        // Outside a turn the call answers true and queues nothing, so draining the effects leaves
        // the count at 1.
        EXPECT_TRUE(toolbar::schedule_rebuild());
        drain_effects();
        EXPECT_EQ(rebuilds, 1);

        batch([&] {
            batch([&] {
                // Inside a turn the answer is false and each call queues a rebuild of its own.
                EXPECT_FALSE(toolbar::schedule_rebuild());
                EXPECT_FALSE(toolbar::schedule_rebuild());
            });
            // The end of the inner batch does not end the turn, so the queued rebuilds are still
            // waiting.
            EXPECT_EQ(rebuilds, 1);
        });
        // Both queued rebuilds have run after the one from mounting: 1 + 2 = 3.
        EXPECT_EQ(rebuilds, 3);
    });
}

TEST(Toolbar, ScopesDecideKeyAndWindow) {
    with_recording_tree([](RecordingTree::Menus&, Owner, NodeId window) {
        // Popping with no scope pushed must do nothing. The key, node and flags then fall back to
        // the window with flags 0.
        toolbar::pop_scope();
        EXPECT_EQ(scope::current_key(), window_key(window));
        EXPECT_EQ(scope::current_node(), window);
        EXPECT_EQ(scope::current_flags(), 0);

        // A second window is needed to tell the scope's own window from the default one.
        const NodeId other = with_tree([](Tree& tree) { return static_cast<testing::HeadlessTree&>(tree).add_root_window(); });
        const NodeId page = NodeId::unpack(0x0000000900000007ull);
        // The page supplies the key, while other supplies the window that the toolbar will belong
        // to.
        toolbar::push_scope(page, 3, other, std::make_shared<int>(1));
        EXPECT_EQ(scope::current_key(), (ToolbarKey{true, page}));
        // The current node is the scope's window, not the page that was pushed.
        EXPECT_EQ(scope::current_node(), other);
        EXPECT_EQ(scope::current_flags(), 3);
        toolbar::mount(scope::current_key(), {button("in_scope", 0, toolbar::register_handler([](const ToolbarValue&) {}))});
        toolbar::pop_scope();
        EXPECT_FALSE(scope::current_toolbar_scope());

        const auto found = toolbar::find_item(toolbar::published_items()[0].action);
        ASSERT_TRUE(found);
        // The mount above names no window, so the item can have reached this one only through the
        // scope.
        EXPECT_EQ(found->window, other);
        EXPECT_FALSE(toolbar::find_item(0));  // 0 names no action
        // No toolbar is mounted under this id, so the list is ignored and the bar keeps its one
        // item.
        set_window_toolbar(999, {button("dropped")});
        EXPECT_EQ(ids(toolbar::published_items()), (std::vector<std::string>{"in_scope"}));
    });
}

TEST(Toolbar, SharedHandlersStayWhileAnItemNamesThem) {
    with_recording_tree([](RecordingTree::Menus&, Owner, NodeId window) {
        int calls = 0;
        const auto handler = toolbar::register_handler([&](const ToolbarValue&) { ++calls; });
        const auto first = toolbar::mount(window_key(window), {toggle("t1", handler)});
        // Both toggles name the same handler, so it may go only when the second of them has left.
        const auto second = toolbar::mount(window_key(window), {toggle("t2", handler)});
        toolbar::unmount(first);
        // The first toolbar is unmounted, so item 0 is now t2, and its command still finds the
        // handler.
        set_toolbar_item_value(toolbar::published_items()[0].action, toolbar_value::Flag{true});
        EXPECT_EQ(calls, 1);
        toolbar::unmount(second);
        // The bar is empty and has no command left to use, so the handler's own id is passed. It
        // finds nothing, and the count stays at 1.
        set_toolbar_item_value(handler, toolbar_value::Flag{true});
        EXPECT_EQ(calls, 1);
    });
}

TEST(ToolbarValues, ToggleValuesAreRecordedEverywhereAndReachTheHandler) {
    with_recording_tree([](RecordingTree::Menus& menus, Owner, NodeId window) {
        std::vector<std::string> seen;
        const auto handler = toolbar::register_handler([&](const ToolbarValue& value) {
            if (const auto* flag = std::get_if<toolbar_value::Flag>(&value)) seen.push_back(flag->on ? "on" : "off");
            if (const auto* submit = std::get_if<toolbar_value::Submit>(&value)) seen.push_back("submit:" + submit->text);
        });
        toolbar::mount(window_key(window), {toggle("mode", handler)});
        const auto command = toolbar::published_items()[0].action;
        // Drops whatever mounting sent, so that the check below sees only what the value causes.
        menus.changes.clear();

        post_event(std::nullopt, Event(ev::ToolbarItem{command, toolbar_value::Flag{true}}));
        EXPECT_EQ(seen, (std::vector<std::string>{"on"}));
        EXPECT_TRUE(std::get<toolbar_kind::Toggle>(toolbar::published_items()[0].kind).on);
        // The value was written into the sent list too, so the rebuild finds no difference and
        // does not echo the state back to the native bar.
        toolbar::request_rebuild();
        EXPECT_TRUE(menus.changes.empty());

        // A submit has no item state to record but still reaches the handler.
        set_toolbar_item_value(command, toolbar_value::Submit{"word"});
        // A selection does not fit a toggle, so the lists stay as they are. The handler is called
        // and ignores it, which is why seen gains only the submit.
        set_toolbar_item_value(command, toolbar_value::Selection{4});
        EXPECT_EQ(seen, (std::vector<std::string>{"on", "submit:word"}));
        EXPECT_TRUE(std::get<toolbar_kind::Toggle>(toolbar::published_items()[0].kind).on);
    });
}

TEST(ToolbarValues, TypedTextShowsNativelyBeforeTheHandlerRuns) {
    with_recording_tree([](RecordingTree::Menus& menus, Owner, NodeId window) {
        std::vector<std::string> order;
        const auto handler = toolbar::register_handler([&](const ToolbarValue& value) {
            // Notes how many changes the tree has received when the handler runs. The 1 in the
            // expected text shows that the native field was updated first.
            order.push_back("handler:" + std::get<toolbar_value::Text>(value).text + ":" +
                            std::to_string(menus.changes.size()));
        });
        // focus_search looks for exactly this id, so the field needs it for the last check.
        auto search = button("kuv::search", 0, handler);
        search.kind = toolbar_kind::SearchField{};
        toolbar::mount(window_key(window), {search});
        menus.changes.clear();
        toolbar::input_text(toolbar::published_items()[0].action, toolbar_value::Text{"milk"});
        ASSERT_EQ(menus.changes.size(), 1u);
        EXPECT_EQ(menus.changes[0], (ToolbarItemChange{"kuv::search", toolbar_change::Text{"milk"}}));
        EXPECT_EQ(order, (std::vector<std::string>{"handler:milk:1"}));

        EXPECT_TRUE(toolbar::focus_search(window));
        EXPECT_EQ(menus.changes.back(), (ToolbarItemChange{"kuv::search", toolbar_change::Focus{}}));
    });
}

TEST(ToolbarValues, UpdatesBeforeTheFirstRebuildReachTheMountedList) {
    with_recording_tree([](RecordingTree::Menus& menus, Owner, NodeId window) {
        // No bar is published yet, so there is no search item and the tree is not asked.
        EXPECT_FALSE(toolbar::focus_search(window));
        EXPECT_TRUE(menus.changes.empty());
        batch([&] {
            toolbar::mount(window_key(window), {button("a")});
            // Nothing is published inside the batch, so the change can only take hold in the
            // mounted list, from which the rebuild at the end makes the bar.
            update_toolbar_item(window_key(window), {"a", toolbar_change::Enabled{false}});
            // This key belongs to no mounted toolbar, so the update is dropped and cannot enable
            // the item again.
            update_toolbar_item(window_key(NodeId::unpack(0x300000001ull)), {"a", toolbar_change::Enabled{true}});
        });
        EXPECT_FALSE(toolbar::published_items()[0].enabled);
        ASSERT_EQ(menus.packs.size(), 1u);
        // The insertion itself already carries the disabled state.
        EXPECT_FALSE(std::get<ToolbarInsert>(menus.packs[0][0]).item.enabled);
    });
}

TEST(ToolbarValues, ChangesApplyOnlyToFittingKinds) {
    Items items{toggle("t", 0), button("b")};
    auto segmented = button("s");
    // Two options, so the valid selections are 0 and 1, and the refusal of 2 below tests the first
    // index past the end.
    segmented.kind = toolbar_kind::Segmented{{{"one", {}}, {"two", {}}}, 0};
    items.push_back(segmented);
    EXPECT_TRUE(ToolbarItemSpec::apply_change({"t", toolbar_change::Flag{true}}, items));
    EXPECT_FALSE(ToolbarItemSpec::apply_change({"b", toolbar_change::Flag{true}}, items));
    EXPECT_FALSE(ToolbarItemSpec::apply_change({"t", toolbar_change::Text{"x"}}, items));
    EXPECT_FALSE(ToolbarItemSpec::apply_change({"s", toolbar_change::Selection{2}}, items));
    EXPECT_TRUE(ToolbarItemSpec::apply_change({"s", toolbar_change::Selection{1}}, items));
    EXPECT_TRUE(ToolbarItemSpec::apply_change({"b", toolbar_change::Enabled{false}}, items));
    // An unknown id is refused before the kind of change matters.
    EXPECT_FALSE(ToolbarItemSpec::apply_change({"none", toolbar_change::Focus{}}, items));
    EXPECT_TRUE(std::get<toolbar_kind::Toggle>(items[0].kind).on);
    EXPECT_EQ(std::get<toolbar_kind::Segmented>(items[2].kind).selected, 1u);
    EXPECT_FALSE(items[1].enabled);
}

// Each field starts with content, so a change that writes into the wrong one shows up when whole
// items are compared.
ToolbarItemSpec search(std::string id) {
    auto item = button(std::move(id));
    item.kind = toolbar_kind::SearchField{"query", "Search", {"a"}};
    return item;
}

// Three options make 2 the last valid index and 3 the first refused one.
ToolbarItemSpec segmented(std::string id) {
    auto item = button(std::move(id));
    item.kind = toolbar_kind::Segmented{{{"one", {}}, {"two", {}}, {"three", {}}}, 0};
    return item;
}

TEST(ToolbarValues, EachChangeKindFitsItsItemKindsOnly) {
    using namespace toolbar_change;
    struct Case {
        const char* name;
        ToolbarItemSpec item;
        // Takes the variant type from the member itself, so the table accepts whatever
        // alternatives a change can hold.
        decltype(ToolbarItemChange::change) change;
        bool applied;
        // The complete item expected afterwards; for a refused change it equals the item before.
        ToolbarItemSpec after;
    };
    // Works on its own copy, so one expression can build an expected item from a fresh one.
    auto with = [](ToolbarItemSpec item, auto&& edit) {
        edit(item);
        return item;
    };
    auto search_state = [](auto&& edit) {
        // The inner lambda is returned and outlives the parameter, so it has to hold edit by copy.
        // A reference would dangle.
        return [edit](ToolbarItemSpec& item) { edit(std::get<toolbar_kind::SearchField>(item.kind)); };
    };
    const Case cases[] = {
        {"focus on a search field", search("i"), Focus{}, true, search("i")},
        {"focus on a toggle", toggle("i", 0), Focus{}, false, toggle("i", 0)},
        {"text on a search field", search("i"), Text{"new"}, true,
         with(search("i"), search_state([](auto& field) { field.text = "new"; }))},
        {"text on a toggle", toggle("i", 0), Text{"new"}, false, toggle("i", 0)},
        {"toggle on a toggle", toggle("i", 0), Flag{true}, true,
         with(toggle("i", 0), [](auto& item) { item.kind = toolbar_kind::Toggle{true}; })},
        {"toggle on a search field", search("i"), Flag{true}, false, search("i")},
        {"last option selected", segmented("i"), Selection{2}, true,
         with(segmented("i"), [](auto& item) { std::get<toolbar_kind::Segmented>(item.kind).selected = 2; })},
        {"selection past the options", segmented("i"), Selection{3}, false, segmented("i")},
        {"selection on a button", button("i"), Selection{0}, false, button("i")},
        {"enabled on a button", button("i"), Enabled{false}, true, with(button("i"), [](auto& item) { item.enabled = false; })},
        {"enabled on a search field", search("i"), Enabled{false}, true,
         with(search("i"), [](auto& item) { item.enabled = false; })},
        {"suggestions on a search field", search("i"), Options{{"x", "y"}}, true,
         with(search("i"), search_state([](auto& field) { field.suggestions = {"x", "y"}; }))},
        {"suggestions on a choice", segmented("i"), Options{{"x"}}, false, segmented("i")},
        {"title clears an absent tooltip", with(button("i"), [](auto& item) { item.tooltip = "old"; }), Title{"New", std::nullopt},
         true, with(button("i"), [](auto& item) { item.title = "New"; })},
        {"title on a toggle", toggle("i", 0), Title{"New", "tip"}, true,
         with(toggle("i", 0), [](auto& item) { item.title = "New"; item.tooltip = "tip"; })},
        {"placeholder on a search field", search("i"), Placeholder{"Find"}, true,
         with(search("i"), search_state([](auto& field) { field.placeholder = "Find"; }))},
        {"placeholder on a button", button("i"), Placeholder{"Find"}, false, button("i")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The second item has another id and must come out unchanged, whatever the change was.
        Items items{c.item, toggle("other", 0)};
        EXPECT_EQ(ToolbarItemSpec::apply_change({"i", c.change}, items), c.applied);
        // Comparing whole lists also catches a write to a field that the change should not touch.
        EXPECT_EQ(items, (Items{c.after, toggle("other", 0)}));
    }
}

TEST(ToolbarValues, ChangesReachOnlyTheFirstItemWithTheirId) {
    Items none;
    EXPECT_FALSE(ToolbarItemSpec::apply_change({"t", toolbar_change::Enabled{false}}, none));
    // Two items share an id, so the flags afterwards show which of them was reached.
    Items items{button("t"), button("t")};
    EXPECT_TRUE(ToolbarItemSpec::apply_change({"t", toolbar_change::Enabled{false}}, items));
    EXPECT_FALSE(items[0].enabled);
    EXPECT_TRUE(items[1].enabled);
    EXPECT_FALSE(ToolbarItemSpec::apply_change({"missing", toolbar_change::Enabled{false}}, items));
    EXPECT_TRUE(items[1].enabled);
}

TEST(ToolbarValues, ListsInsertAtAnIndexAndRemoveByTheFirstId) {
    Items items{button("a"), button("b")};
    ToolbarItemSpec::insert_at(items, 1, button("x"));
    // The list is a, x, b here, so 99 is cut to 3 and z is appended. The next insertion at 0 puts
    // a second b in front: b, a, x, b, z.
    ToolbarItemSpec::insert_at(items, 99, button("z"));
    ToolbarItemSpec::insert_at(items, 0, button("b"));
    EXPECT_EQ(ids(items), (std::vector<std::string>{"b", "a", "x", "b", "z"}));
    EXPECT_EQ(ToolbarItemSpec::remove_by_id(items, "missing"), std::nullopt);
    EXPECT_EQ(ids(items), (std::vector<std::string>{"b", "a", "x", "b", "z"}));
    // Marks the first of the two b items, so the title of the removed one tells which was taken.
    items[0].title = "first";
    const auto removed = ToolbarItemSpec::remove_by_id(items, "b");
    ASSERT_TRUE(removed);
    EXPECT_EQ(removed->title, "first");
    // The later b stays, and the order of the rest is kept.
    EXPECT_EQ(ids(items), (std::vector<std::string>{"a", "x", "b", "z"}));
}

} // namespace
} // namespace kuv
