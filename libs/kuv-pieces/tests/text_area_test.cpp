/*
 * Checks the text area in both directions: events injected into its headless node must reach the
 * bound signal, and changes of the signal must reach the node as updates. The binding logs its
 * writes in the fixture, while a direct set on the signal goes round that log, so user edits and
 * program changes can be told apart. Updates gather in a shared record, and reading them empties
 * it, so each check sees what came since the last read.
 */
#include "piece_fixture.hpp"

#include <kuv/core/node_handler.hpp>
#include <kuv/pieces/text_area.hpp>
#include <kuv/reactive/effect.hpp>
#include <kuv/reactive/signal.hpp>

#include <gmock/gmock.h>

namespace kuv::testing {
namespace {

using ::testing::ElementsAre;

class TextAreaTest : public PieceTest {
protected:
    void SetUp() override {
        PieceTest::SetUp();
        notes = create_signal(owner, std::string("first line"));
    }
    TextArea area() { return TextArea(counted_binding(notes, writes)); }
    const TextAreaProps& props(NodeId node) { return *headless->node(node)->props.get<TextAreaProps>(); }
    std::vector<TextAreaUpdate> updates() { return PieceTest::updates<TextAreaUpdate>(); }
    static void type(NodeId node, std::string text) { HeadlessTree::inject(node, ev::TextChanged{std::move(text)}); }

    Signal<std::string> notes{std::string()};
    std::vector<std::string> writes;
};

TEST_F(TextAreaTest, TheNodeIsCreatedWithTheBoundTextAndItsSettings) {
    const NodeId node = mount(area().placeholder("Notes").lines(3, 12).editable(false).on_submit([] {}));
    EXPECT_EQ(headless->node(node)->kind, "kuv.text_area");
    EXPECT_EQ(props(node), (TextAreaProps{"first line", "Notes", 3, 12, false, true, true}));
    // The bare area gives the defaults: one line at least, a maximum of 0, editable and
    // selectable. The last flag is true only for the area that was given a submit handler.
    EXPECT_EQ(props(mount(area())), (TextAreaProps{"first line", "", 1, 0, true, true, false}));
    EXPECT_TRUE(updates().empty());
}

TEST_F(TextAreaTest, AMaximumBelowTheMinimumBecomesTheMinimum) {
    struct Case {
        std::uint32_t min, max, kept;
    };
    // A maximum of 0 is not raised to the minimum: 4 to 0 keeps 0, while 4 to 2 becomes 4.
    for (const Case& c : {Case{4, 2, 4}, Case{4, 0, 0}, Case{4, 4, 4}, Case{2, 9, 9}, Case{0, 0, 0}}) {
        SCOPED_TRACE(std::to_string(c.min) + " to " + std::to_string(c.max));
        EXPECT_EQ(text_area_max_lines(c.min, c.max), c.kept);
        EXPECT_EQ(props(mount(area().lines(c.min, c.max))).max_lines, c.kept);
    }
}

TEST_F(TextAreaTest, TypingWritesTheBindingAndIsNotSentBack) {
    const NodeId node = mount(area());
    type(node, "first line!");
    EXPECT_THAT(writes, ElementsAre("first line!"));
    EXPECT_EQ(headless->node(node)->text, "first line!");
    drain_effects();
    EXPECT_TRUE(updates().empty());
}

TEST_F(TextAreaTest, TwoEditsBeforeTheEffectRunsEchoOnlyTheSecond) {
    const NodeId node = mount(area());
    with_owner(owner, [&] {
        // The batch holds the effect back until both edits are written. It then finds "ab", which
        // the node already shows, so nothing is sent.
        batch([&] {
            type(node, "a");
            type(node, "ab");
        });
    });
    EXPECT_THAT(writes, ElementsAre("a", "ab"));
    EXPECT_TRUE(updates().empty());
}

TEST_F(TextAreaTest, AChangeMadeElsewhereIsSentAndMarksLayout) {
    const NodeId node = mount(area());
    type(node, "typed");
    notes.set("from sync");
    drain_effects();
    // Setting the same text again must add no second update, as the list below has exactly one
    // entry. Its true flag is the layout mark, which the editable and selectable updates further
    // down do not carry.
    notes.set("from sync");
    drain_effects();
    EXPECT_THAT(take_sent<TextAreaUpdate>(*record), ElementsAre(Sent<TextAreaUpdate>{text_area_update::Text{"from sync"}, true}));
}

TEST_F(TextAreaTest, AProgramWriteRightAfterAKeystrokeReachesTheNode) {
    const NodeId node = mount(area());
    // Runs right after the area's handler, inside the same delivery, before effects.
    attach_node_handler(node, [this](const Event& event) {
        // This set leaves the binding alone. When the effect runs, the signal holds "rewritten"
        // while the node shows "typed", and that difference is what gets sent.
        if (event.get<ev::TextChanged>()) notes.set("rewritten");
    });
    type(node, "typed");
    EXPECT_THAT(updates(), ElementsAre(TextAreaUpdate{text_area_update::Text{"rewritten"}}));
}

TEST_F(TextAreaTest, EnterSubmitsOnlyWhereASubmitIsGiven) {
    int submits = 0;
    const NodeId with_submit = mount(area().on_submit([&] { ++submits; }));
    const NodeId without = mount(area());
    HeadlessTree::inject(with_submit, ev::Submitted{});
    HeadlessTree::inject(without, ev::Submitted{});
    EXPECT_EQ(submits, 1);
    EXPECT_TRUE(writes.empty());
}

TEST_F(TextAreaTest, ComputedFlagsAreSentAtOnceAndOnChange) {
    auto locked = create_signal(owner, false);
    mount(area().editable([locked] { return !locked.get(); }).selectable([locked] { return !locked.get(); }));
    // Both flags are sent at mount although true is also the default, and the editable flag comes
    // before the selectable one.
    EXPECT_THAT(take_sent<TextAreaUpdate>(*record), ElementsAre(Sent<TextAreaUpdate>{text_area_update::Editable{true}, false},
                                                        Sent<TextAreaUpdate>{text_area_update::Selectable{true}, false}));
    locked.set(true);
    drain_effects();
    EXPECT_THAT(updates(), ElementsAre(TextAreaUpdate{text_area_update::Editable{false}}, TextAreaUpdate{text_area_update::Selectable{false}}));
}

TEST_F(TextAreaTest, MountingSubscribesNoEnclosingEffectAndADisposedOwnerStopsEverything) {
    int submits = 0;
    const Owner page = create_child_owner(owner);
    const NodeId node = mount_in_effect(page, [&] { return area().on_submit([&] { ++submits; }); });
    notes.set("changed");
    drain_effects();
    // One run means that the mount read the text untracked: the change of the notes did not run
    // the effect around it again.
    EXPECT_EQ(enclosing_runs, 1);
    // Discards the update for "changed", so that the empty check at the end speaks for the time
    // after disposal.
    updates();

    dispose_owner(page);
    notes.set("changed again");
    drain_effects();
    type(node, "late");
    HeadlessTree::inject(node, ev::Submitted{});
    EXPECT_TRUE(updates().empty());
    EXPECT_TRUE(writes.empty());
    EXPECT_EQ(submits, 0);
}

} // namespace
} // namespace kuv::testing
