/*
 * Exercises the standard edit and history commands, the search field lookup and text entry with
 * notification, each on a fresh core. A command's action handler passes it to the installed
 * observer; without one, undo and redo go to the undo handler. Search fields are filed under the
 * window scope current at registration, and the lookup answers with the latest one of the active
 * window.
 */
#include <kuv/tree/testing/fresh_core.hpp>

#include <kuv/core/node_creation.hpp>
#include <kuv/core/tree_ops.hpp>
#include <kuv/menu/menu_actions.hpp>
#include <kuv/menu/toolbar.hpp>
#include <kuv/window/edit_commands.hpp>
#include <kuv/window/windows.hpp>

#include <gtest/gtest.h>

namespace kuv {
namespace {

using kuv::testing::FreshCore;
using kuv::testing::with_fresh_core;

// Two fields of the main window, registered in order.
std::pair<NodeId, NodeId> two_search_fields(FreshCore& core) {
    // Also registers the main window, so a test using this must not do so again. The second field
    // is the later one and therefore the one a lookup gives.
    windows::register_main_window(core.window, create_owner());
    const auto first = create_child(core.window, "kuv.search_field", {});
    const auto second = create_child(core.window, "kuv.search_field", {});
    with_window_scope(core.window, [&] {
        register_search_field(first);
        register_search_field(second);
    });
    return {first, second};
}

TEST(EditCommands, HandlersAreRegisteredOnceAndReachTheObserver) {
    with_fresh_core([](FreshCore&) {
        const auto paste = standard_edit_action(EditCommand::Paste);
        EXPECT_EQ(standard_edit_action(EditCommand::Paste), paste);
        // Values outside the enums still get an action: 9 is treated as Cut and 3 as Redo.
        EXPECT_EQ(standard_edit_action(EditCommand{9}), standard_edit_action(EditCommand::Cut));
        EXPECT_EQ(standard_history_action(HistoryCommand{3}), standard_history_action(HistoryCommand::Redo));
        // With neither an observer nor an undo handler, the command reports that nobody took it.
        EXPECT_FALSE(try_history_command(HistoryCommand::Undo));
        (*menu::action_handler(paste))();  // no observer: nothing happens
        std::vector<int> seen;
        set_edit_observer(std::make_shared<const std::function<void(EditCommand)>>(
            [&](EditCommand command) { seen.push_back(static_cast<int>(command)); }));
        // Adding 10 keeps history commands apart from edit commands in the shared list.
        set_history_observer(std::make_shared<const std::function<void(HistoryCommand)>>(
            [&](HistoryCommand command) { seen.push_back(10 + static_cast<int>(command)); }));
        (*menu::action_handler(paste))();
        perform_history_command(HistoryCommand::Redo);
        EXPECT_TRUE(try_history_command(HistoryCommand::Undo));
        // Paste gives 2, Redo 10 + 1 and Undo 10 + 0; the paste run before the observer was set
        // left no entry.
        EXPECT_EQ(seen, (std::vector<int>{2, 11, 10}));
    });
}

// The observer stands before the handler: the toolkit's hands the command
// on to it where no text field takes it.
TEST(EditCommands, UndoAndRedoReachTheApplicationsHandlerWithoutAnObserver) {
    with_fresh_core([](FreshCore&) {
        std::vector<int> seen;
        // The offset tells who received a command: 20 marks the undo handler and 10 the observer.
        const auto recording = [&](int offset) {
            return std::make_shared<const std::function<void(HistoryCommand)>>(
                [&seen, offset](HistoryCommand command) { seen.push_back(offset + static_cast<int>(command)); });
        };
        EXPECT_FALSE(run_undo_handler(HistoryCommand::Undo));
        set_undo_handler(recording(20));
        (*menu::action_handler(standard_history_action(HistoryCommand::Undo)))();
        EXPECT_TRUE(try_history_command(HistoryCommand::Redo));
        EXPECT_TRUE(run_undo_handler(HistoryCommand::Undo));
        // The undo action gives 20 + 0, the tried redo 20 + 1 and the direct handler call 20 + 0
        // again.
        EXPECT_EQ(seen, (std::vector<int>{20, 21, 20}));

        seen.clear();
        set_history_observer(recording(10));
        perform_history_command(HistoryCommand::Redo);
        // With both installed only the observer is called: 10 + 1, and no 21 from the undo
        // handler.
        EXPECT_EQ(seen, (std::vector<int>{11}));
        // A null pointer uninstalls each receiver, which brings back the refusal seen at the
        // start.
        set_history_observer(nullptr);
        set_undo_handler(nullptr);
        EXPECT_FALSE(try_history_command(HistoryCommand::Undo));
    });
}

TEST(SearchFields, TheLatestFieldOfTheActiveWindowIsFocused) {
    with_fresh_core([](FreshCore& core) {
        const auto [first, second] = two_search_fields(core);
        EXPECT_EQ(search_field_for_current_window(), second);
        // Removing the latest field makes the one registered before it the answer again.
        unregister_search_field(second);
        EXPECT_EQ(search_field_for_current_window(), first);
        focus_search_field();
        // Stops here when nothing was recorded, since back() on an empty vector is undefined.
        ASSERT_FALSE(core.record->modifiers.empty());
        EXPECT_EQ(core.record->modifiers.back().first, first);
        EXPECT_TRUE(core.record->modifiers.back().second.get<FocusRequest>());
    });
}

TEST(SearchFields, AFieldRegisteredAgainLeavesItsEarlierScope) {
    with_fresh_core([](FreshCore& core) {
        const auto [kept, moved] = two_search_fields(core);
        // Were the field still listed under the main window too, it would remain the latest there
        // and be found instead of the kept one.
        with_window_scope(NodeId{999, 1}, [&] { register_search_field(moved); });
        EXPECT_EQ(search_field_for_current_window(), kept);
    });
}

TEST(SearchFields, AFieldBelongsToTheWindowOfItsBuildScope) {
    with_fresh_core([](FreshCore& core) {
        windows::register_main_window(core.window, create_owner());
        const NodeId other = with_tree([](Tree& tree) { return static_cast<testing::HeadlessTree&>(tree).add_root_window(); });
        const auto outside = create_child(core.window, "kuv.search_field", {});
        const auto in_piece = create_child(other, "kuv.search_field", {});

        // Outside any scope the main window stands for the window being built.
        register_search_field(outside);
        EXPECT_EQ(search_field_for_current_window(), outside);

        // A piece's scope names its window, even inside another window's build.
        with_window_scope(core.window, [&] {
            // The piece names the other window although the enclosing scope names the main one.
            // The pop must follow before the enclosing scope ends.
            toolbar::push_scope(in_piece, 0, other, nullptr);
            register_search_field(in_piece);
            toolbar::pop_scope();
        });
        // The piece's field was registered later, so it would win here if it had been filed under
        // the main window.
        EXPECT_EQ(search_field_for_current_window(), outside);
        unregister_search_field(outside);
        // With the outside field gone nothing is left for the main window, which shows that the
        // other window's field is not used in its place.
        EXPECT_EQ(search_field_for_current_window(), std::nullopt);
    });
}

TEST(SetTextAndNotify, TypesAndReportsOneChange) {
    with_fresh_core([](FreshCore& core) {
        const auto field = create_child(core.window, "kuv.text_field", {});
        std::vector<Event> events;
        with_tree([&](Tree& tree) {
            tree.set_event_handler(field, std::make_shared<const EventHandler>([&](const Event& event) { events.push_back(event); }));
        });
        tree::set_text_and_notify(field, "Buy milk");
        // Comparing the whole list also fails on a second event or one of another kind.
        EXPECT_EQ(events, (std::vector<Event>{ev::TextChanged{"Buy milk"}}));
    });
}

} // namespace
} // namespace kuv
