/*
 * Checks when a canvas draws again and what a progress ring puts in its display list. Each test
 * mounts a piece, sets a signal or injects a resize, runs the pending effects and then reads the
 * redraws recorded by the headless tree. Reading them through drawings() also empties the record,
 * so a test that only cares about later drawings calls it once and drops the result.
 */
#include "piece_fixture.hpp"

#include <kuv/pieces/canvas.hpp>
#include <kuv/reactive/effect.hpp>
#include <kuv/reactive/signal.hpp>

#include <gmock/gmock.h>

#include <limits>

namespace kuv::testing {
namespace {

const Color ring_colour = Color::literal({0, 0, 1, 1});

// The expected arc starts at -90, has a stroke of 2 and is inset by 1 on each side, half the
// stroke. A 20 by 20 node gives the box {1, 1, 18, 18}.
canvas::DisplayList ring_drawing(double sweep, double width, double height) {
    const canvas::DrawCommand arc =
        canvas::stroke(canvas::TwoValueRectangle{-90, sweep, {1, 1, width - 2, height - 2}}, 2, ring_colour);
    return canvas::DisplayList::encode(std::span(&arc, 1));
}

class CanvasTest : public PieceTest {
protected:
    // The drawings sent so far; the record forgets them.
    std::vector<canvas::DisplayList> drawings() {
        std::vector<canvas::DisplayList> out;
        for (const auto& [node, drawing] : record->redraws) out.push_back(*drawing.get<canvas::DisplayList>());
        record->redraws.clear();
        return out;
    }
    // The frame is set before the event goes out, and the effects run here, so a redraw is on
    // record when this returns.
    void resize(NodeId node, double width, double height) {
        headless->set_frame(node, {0, 0, width, height});
        HeadlessTree::inject(node, ev::Resized{width, height});
        drain_effects();
    }
    static Canvas ring(Signal<double> fraction) {
        return Canvas(progress_ring([fraction] { return fraction.get(); }, [] { return ring_colour; }));
    }
};

TEST_F(CanvasTest, TheNodeStartsEmptyAndGetsTheFirstDrawingAtOnce) {
    std::vector<std::optional<Rect>> frames;
    LayoutTraits traits;
    traits.fill_width = true;
    const NodeId node = mount(Canvas(
        [&](const std::optional<Rect>& frame, std::vector<canvas::DrawCommand>& commands) {
            frames.push_back(frame);
            commands.push_back(canvas::Save{});
        },
        traits));
    EXPECT_EQ(headless->node(node)->kind, "kuv.canvas");
    // The node is created with an empty list; the first drawing arrives separately, as a redraw.
    EXPECT_EQ(*headless->node(node)->props.get<canvas::DisplayList>(), canvas::DisplayList{});
    EXPECT_TRUE(headless->node(node)->traits.fill_width);
    EXPECT_THAT(frames, ::testing::ElementsAre(std::nullopt)) << "not laid out yet";
    EXPECT_EQ(drawings().size(), 1U);
}

TEST_F(CanvasTest, TheRingFollowsTheSizeOfItsNode) {
    auto done = create_signal(owner, 0.25);
    const NodeId node = mount(ring(done));
    // 0.25 of 360 is 90. Without a layout the ring is drawn as for a 2 by 2 node, whose inset box
    // has no width or height.
    EXPECT_THAT(drawings(), ::testing::ElementsAre(ring_drawing(90, 2, 2))) << "collapsed before layout";
    resize(node, 20, 20);
    EXPECT_THAT(drawings(), ::testing::ElementsAre(ring_drawing(90, 20, 20)));
    resize(node, 20, 20);
    EXPECT_TRUE(drawings().empty()) << "the same size draws the same ring";
}

TEST_F(CanvasTest, TheRingSweepsTheCompletedFractionHeldToOneCircle) {
    auto done = create_signal(owner, 0.25);
    const NodeId node = mount(ring(done));
    resize(node, 20, 20);
    drawings();
    struct Case {
        double fraction, sweep;
    };
    // The sweep is 360 times the fraction held to 0..1, and NaN counts as 0. Neighbouring cases
    // differ in sweep, because an equal drawing would not be sent.
    for (const Case& c : {Case{1.5, 360}, Case{-0.5, 0}, Case{0.5, 180}, Case{std::numeric_limits<double>::quiet_NaN(), 0}}) {
        SCOPED_TRACE(c.fraction);
        done.set(c.fraction);
        drain_effects();
        EXPECT_THAT(drawings(), ::testing::ElementsAre(ring_drawing(c.sweep, 20, 20)));
    }
}

TEST_F(CanvasTest, OnlyAChangedDrawingIsSent) {
    auto done = create_signal(owner, 0.25);
    mount(ring(done));
    drawings();
    done.set(0.25);
    drain_effects();
    EXPECT_TRUE(drawings().empty());
    done.set(0.5);
    drain_effects();
    EXPECT_EQ(drawings().size(), 1U);
}

TEST_F(CanvasTest, ADisposedOwnerIgnoresResizesAndSignals) {
    auto done = create_signal(owner, 0.25);
    const Owner page = create_child_owner(owner);
    const NodeId node = mount(ring(done), page);
    drawings();
    dispose_owner(page);
    // Either change would alter a live ring: the size to 40 by 40, the sweep from 90 to 270.
    resize(node, 40, 40);
    done.set(0.75);
    drain_effects();
    EXPECT_TRUE(drawings().empty());
}

TEST_F(CanvasTest, MountingSubscribesNoEnclosingEffect) {
    auto done = create_signal(owner, 0.25);
    // Had the mount read the signal on behalf of the enclosing effect, the set below would run
    // that effect a second time.
    mount_in_effect(owner, [done] { return ring(done); });
    done.set(0.5);
    drain_effects();
    EXPECT_EQ(enclosing_runs, 1);
}

} // namespace
} // namespace kuv::testing
