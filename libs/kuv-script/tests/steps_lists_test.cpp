// List, outline and undo steps: the drivers' refusals reach the message.
#include "steps_fixture.hpp"

#include <kuv/list/outline_driver.hpp>
#include <kuv/list/tree_ops.hpp>
#include <kuv/window/edit_commands.hpp>

#include <map>

namespace kuv::script::testing {
namespace {

// Runs list, outline and undo steps given as JSON and checks the answer together with what the
// application's handlers received. A fixture's SetUp mounts an element and configures a driver on
// it, whose callbacks write into vectors of the fixture; a test then calls `run` and compares
// those vectors with what the step asked for. Refused steps are kept in tables that pair the step
// with its exact message and its retryable flag, and the vectors must stay empty after them. The
// undo test needs no element and installs its handlers itself.
class ListSteps : public StepsTest {};

// Two kinds of target are refused: "plain" is mounted as a bare container with no driver, and
// "gone" is not mounted. Only the missing element is retryable, since it may still appear, while a
// node without a list is a final answer.
TEST_F(ListSteps, RefusalsNameTheStepTheElementAndTheReason) {
    mount("plain");
    struct Case {
        std::string_view step, message;
        bool retryable;
    };
    // The row with edge "middle" shows an order of checks: "plain" has no list either, yet the
    // message is about the edge, so the edge's spelling is judged before the list is looked for.
    const Case cases[] = {
        {R"({"op":"reorder","id":"plain","from":0,"to":2})", R"(reorder "plain" 0->2: no list at this node)", false},
        {R"({"op":"delete_row","id":"plain","row":3})", R"(delete_row "plain" 3: no list at this node)", false},
        {R"({"op":"swipe_row","id":"plain","row":1,"action":0})", R"(swipe_row "plain" 1: no list at this node)",
         false},
        {R"({"op":"swipe_row","id":"plain","row":1,"action":0,"edge":"middle"})",
         R"(swipe_row "plain": edge "middle" (leading|trailing))", false},
        {R"({"op":"expand","id":"plain","row":"groceries"})", R"(expand "plain": no tree at this node)", false},
        {R"({"op":"reorder","id":"gone","from":0,"to":1})", R"(no element "gone")", true},
        {R"({"op":"delete_row","id":"gone","row":0})", R"(no element "gone")", true},
        {R"({"op":"swipe_row","id":"gone","row":0,"action":0})", R"(no element "gone")", true},
        {R"({"op":"expand","id":"gone","row":"a"})", R"(no element "gone")", true},
    };
    for (const auto& [step, message, retryable] : cases) {
        SCOPED_TRACE(std::string(step));
        expect_failure(run(step), message, retryable);
    }
    // A refusal must also leave the tree alone: no event may have reached any node.
    EXPECT_TRUE(posted.empty());
}

// A list of three rows that can be reordered, deleted and swiped; each
// handler records what it was asked.
class ListRowSteps : public StepsTest {
protected:
    struct Swiped {
        std::uint64_t row;
        kuv::SwipeEdge edge;
        std::uint64_t action;
        friend bool operator==(const Swiped&, const Swiped&) = default;
    };

    // The base SetUp comes first because `mount` needs its tree and root. The driver's callbacks
    // write to members through `this`, so they may run only while the fixture is alive.
    void SetUp() override {
        StepsTest::SetUp();
        const auto list = mount("tasks", {0, 0, 200, 200}, "kuv.list");
        auto driver = std::make_shared<ListDriver>();
        // Three rows make 0 to 2 the valid indexes, and each row's key is its index, so the
        // numbers in a step are the ones the handlers record.
        driver->row_count = [] { return std::uint64_t{3}; };
        driver->row_key = [](std::uint64_t row) { return row; };
        // The first callback answers the proposed index unchanged, so a row lands where the step
        // says; the second records the move. From 0 to 2 is therefore stored as {0, 2}.
        driver->reorder = ListDriver::Reorder{
            [](std::uint64_t, std::uint64_t proposed) { return static_cast<std::int64_t>(proposed); },
            [this](std::uint64_t from, std::uint64_t to) { moves.emplace_back(from, to); }};
        driver->deletion = ListDriver::Deletion{[](std::uint64_t) { return true; },
                                                [this](std::uint64_t row) { deleted.push_back(row); }};
        // Both edges offer the same two actions, "archive" at index 0 and "flag" at index 1, so a
        // recorded edge comes from the step and not from which actions exist.
        driver->swipe = ListDriver::Swipe{
            [](std::uint64_t, kuv::SwipeEdge) { return std::vector<SwipeAction>{{"archive", {}}, {"flag", {}}}; },
            [this](std::uint64_t row, kuv::SwipeEdge edge, std::uint64_t action) { swiped.push_back({row, edge, action}); }};
        tree::list_configure(list, driver);
    }

    static void expect_plain_success(const Response& answer) {
        EXPECT_TRUE(answer.ok) << answer.error_text.value_or("");
        EXPECT_EQ(answer.data, std::nullopt) << "success reports nothing more";
    }

    std::vector<std::pair<std::uint64_t, std::uint64_t>> moves;
    std::vector<std::uint64_t> deleted;
    std::vector<Swiped> swiped;
};

TEST_F(ListRowSteps, EachRowStepReachesItsHandlerAndSucceeds) {
    expect_plain_success(run(R"({"op":"reorder","id":"tasks","from":0,"to":2})"));
    // Moving row 1 to 1 answers success without calling the handler, which is why `moves` holds a
    // single pair after two steps.
    expect_plain_success(run(R"({"op":"reorder","id":"tasks","from":1,"to":1})"));
    EXPECT_EQ(moves, (std::vector<std::pair<std::uint64_t, std::uint64_t>>{{0, 2}})) << "a row left in place is not moved";

    expect_plain_success(run(R"({"op":"delete_row","id":"tasks","row":1})"));
    EXPECT_EQ(deleted, std::vector<std::uint64_t>{1});

    expect_plain_success(run(R"({"op":"swipe_row","id":"tasks","row":2,"action":1,"edge":"leading","label":"flag"})"));
    // With no edge in the step the swipe is taken as trailing, as the second expected entry shows.
    expect_plain_success(run(R"({"op":"swipe_row","id":"tasks","row":0,"action":0})"));
    EXPECT_EQ(swiped, (std::vector<Swiped>{{2, kuv::SwipeEdge::Leading, 1}, {0, kuv::SwipeEdge::Trailing, 0}}));
    // The label guards the index: action 0 is "archive", so naming it "flag" is refused before the
    // handler is called and the count stays at 2.
    EXPECT_FALSE(run(R"({"op":"swipe_row","id":"tasks","row":0,"action":0,"label":"flag"})").ok);
    EXPECT_EQ(swiped.size(), 2u) << "an action other than the one named is not pressed";
}

// An outline of rows "a" (id 1), "b" (id 2) and "c" (id 3), all at the top
// level, whose guard refuses moving a row under itself.
class OutlineSteps : public StepsTest {
protected:
    struct Move {
        RowId row;
        std::optional<RowId> parent;
        std::uint64_t index;
        friend bool operator==(const Move&, const Move&) = default;
    };

    void SetUp() override {
        StepsTest::SetUp();
        outline = mount("folders", {0, 0, 200, 200}, "kuv.tree");
        auto driver = std::make_shared<OutlineDriver>();
        // Turns the key written in a step into a row id, or nothing for an unknown key such as
        // "z". The static map may hold string views because its keys are literals.
        driver->id_of_key = [](std::string_view key) -> std::optional<RowId> {
            static const std::map<std::string_view, RowId> rows{{"a", 1}, {"b", 2}, {"c", 3}};
            const auto found = rows.find(key);
            return found == rows.end() ? std::nullopt : std::optional(found->second);
        };
        // No parent means the top level with its three rows; a row given as parent has no
        // children. The count is fixed and does not follow the moves recorded.
        driver->child_count = [](std::optional<RowId> parent) -> std::uint64_t { return parent ? 0 : 3; };
        // The guard answers true to refuse. Moving "a" under "a" compares 1 with 1 and is denied;
        // without a parent the comparison is false, so moves to the top level pass.
        driver->move = OutlineDriver::Move{
            [](RowId row, std::optional<RowId> parent, std::uint64_t, std::uint64_t) { return parent == row; },
            [this](RowId row, std::optional<RowId> parent, std::uint64_t index, std::uint64_t) {
                moves.push_back({row, parent, index});
            }};
        tree::outline_configure(outline, driver);
    }

    NodeId outline;
    std::vector<Move> moves;
};

// Opening or closing a row is the event the native outline sends when a
// user does it; a row the outline does not know is waited for.
TEST_F(OutlineSteps, ExpandSendsTheRowExpandedEventOfAKnownRow) {
    using Events = std::vector<Event>;
    EXPECT_EQ(events_of(R"({"op":"expand","id":"folders","row":"b"})", outline), (Events{ev::TreeRowExpanded{2, true}}));
    EXPECT_EQ(events_of(R"({"op":"expand","id":"folders","row":"c","expanded":false})", outline),
              (Events{ev::TreeRowExpanded{3, false}}));
    // Drops the event left by the step before, so that the empty check below speaks of the failed
    // step alone.
    posted.clear();
    expect_failure(run(R"({"op":"expand","id":"folders","row":"z"})"), R"(expand "folders": no row "z")", true);
    EXPECT_TRUE(posted.empty());
}

TEST_F(OutlineSteps, TreeMoveMovesByRowIdentifiers) {
    ASSERT_TRUE(run(R"({"op":"tree_move","id":"folders","row":"a","parent":"b","index":0})").ok);
    ASSERT_TRUE(run(R"({"op":"tree_move","id":"folders","row":"c","index":1})").ok);
    // Neither parent nor index is given, so "b" goes to the top level at index 3, the number
    // `child_count` answers there.
    const Response last = run(R"({"op":"tree_move","id":"folders","row":"b"})");
    ASSERT_TRUE(last.ok);
    EXPECT_EQ(moves, (std::vector<Move>{{1, 2, 0}, {3, std::nullopt, 1}, {2, std::nullopt, 3}}))
        << "without an index the row goes last";
}

// Unknown rows and parents are retryable because an outline may load them later; the guard's
// denial and a node without an outline are final.
TEST_F(OutlineSteps, TreeMoveRefusals) {
    mount("plain");
    struct Case {
        std::string_view step, message;
        bool retryable;
    };
    const Case cases[] = {
        {R"({"op":"tree_move","id":"plain","row":"a"})", R"(tree_move "plain": no tree at this node)", false},
        {R"({"op":"tree_move","id":"folders","row":"z"})", R"(tree_move "folders": no row "z")", true},
        {R"({"op":"tree_move","id":"folders","row":"a","parent":"z"})", R"(tree_move "folders": no parent row "z")",
         true},
        {R"({"op":"tree_move","id":"folders","row":"a","parent":"a"})",
         R"(tree_move "folders" "a": move denied by the guard)", false},
        {R"({"op":"tree_move","id":"gone","row":"a"})", R"(no element "gone")", true},
    };
    for (const auto& [step, message, retryable] : cases) {
        SCOPED_TRACE(std::string(step));
        expect_failure(run(step), message, retryable);
    }
    EXPECT_TRUE(moves.empty());
}

// The steps run the application's undo handler alone: a history observer,
// which every GTK application installs to let a focused field undo its own
// typing first, neither stands in for a missing handler nor takes the step.
TEST_F(ListSteps, UndoAndRedoRunTheApplicationsUndoHandler) {
    std::vector<HistoryCommand> observed;
    set_history_observer(std::make_shared<const std::function<void(HistoryCommand)>>(
        [&](HistoryCommand command) { observed.push_back(command); }));
    // The observer is already installed here, so this failure shows that it does not count as an
    // undo handler.
    expect_failure(run(R"({"op":"undo"})"), "no undo stack installed", false);
    expect_failure(run(R"({"op":"redo"})"), "no undo stack installed", false);

    std::vector<HistoryCommand> handled;
    set_undo_handler(std::make_shared<const std::function<void(HistoryCommand)>>(
        [&](HistoryCommand command) { handled.push_back(command); }));
    EXPECT_TRUE(run(R"({"op":"undo"})").ok);
    EXPECT_TRUE(run(R"({"op":"redo"})").ok);
    // Both callbacks hold references to local vectors and must be removed before the test returns.
    // The checks above use EXPECT, which does not return early, so this point is reached even when
    // one fails.
    set_undo_handler(nullptr);
    set_history_observer(nullptr);
    EXPECT_EQ(handled, (std::vector{HistoryCommand::Undo, HistoryCommand::Redo}));
    EXPECT_TRUE(observed.empty());
}

}  // namespace
}  // namespace kuv::script::testing
