/*
 * Checks progress bars, activity indicators, dividers and spacers, all mounted on a headless tree.
 * For the first two, the mount-time state is read from the node's props and later changes from the
 * updates sent after drain_effects. Dividers and spacers are checked through the traits on their
 * nodes and by calling their layout delegates directly with a subview that records what it is
 * asked.
 */
#include "piece_fixture.hpp"

#include <kuv/layout/layout.hpp>
#include <kuv/pieces/progress.hpp>
#include <kuv/pieces/spacing.hpp>
#include <kuv/reactive/effect.hpp>
#include <kuv/reactive/signal.hpp>

#include <gmock/gmock.h>

#include <cmath>
#include <limits>

namespace kuv::testing {
namespace {

using ::testing::ElementsAre;

class ProgressSpacingTest : public PieceTest {
protected:
    const ProgressProps& progress_props(NodeId node) { return *headless->node(node)->props.get<ProgressProps>(); }
    std::vector<ProgressUpdate> updates() { return PieceTest::updates<ProgressUpdate>(); }
};

TEST_F(ProgressSpacingTest, AFractionIsHeldBetweenZeroAndOne) {
    // Kept out of the table below because NaN is not equal to itself, so a comparison could never
    // succeed.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        double given, shown;
    };
    // One value above the range, one below, one inside and the upper limit itself; both the
    // function and the mounted bar have to agree on the result.
    for (const Case& c : {Case{1.7, 1.0}, Case{-0.2, 0.0}, Case{0.25, 0.25}, Case{1.0, 1.0}}) {
        SCOPED_TRACE(c.given);
        EXPECT_EQ(progress_fraction(c.given), c.shown);
        const NodeId node = mount(progress(c.given));
        EXPECT_EQ(headless->node(node)->kind, "kuv.progress");
        EXPECT_EQ(progress_props(node), (ProgressProps{true, c.shown, false, false}));
    }
    // The limits do not turn NaN into a number; it passes through unchanged.
    EXPECT_TRUE(std::isnan(progress_fraction(nan)));
}

TEST_F(ProgressSpacingTest, ABarFillsItsWidthAndAnIndicatorKeepsItsSize) {
    const NodeId bar = mount(progress(0.5));
    const NodeId indicator = mount(activity_indicator(true, IndicatorSize::Large));
    EXPECT_TRUE(headless->node(bar)->traits.fill_width);
    EXPECT_FALSE(headless->node(indicator)->traits.fill_width);
    EXPECT_EQ(progress_props(indicator), (ProgressProps{false, 0, true, true}));
}

TEST_F(ProgressSpacingTest, AComputedFractionSendsOnlyChangedValues) {
    auto done = create_signal(owner, 3.0);
    // 3 / 4 gives 0.75, which already goes out with the props.
    const NodeId node = mount(progress([done] { return done.get() / 4; }));
    EXPECT_EQ(progress_props(node).value, 0.75);
    EXPECT_TRUE(updates().empty()) << "the props carry the mount-time fraction";

    done.set(3.0);
    drain_effects();
    EXPECT_TRUE(updates().empty());
    // 8 / 4 is 2.0 and is sent as 1.0. 9 / 4 is 2.25, again 1.0 once limited, so nothing follows:
    // values are compared after limiting, not before.
    done.set(8.0);
    drain_effects();
    done.set(9.0);
    drain_effects();
    EXPECT_THAT(updates(), ElementsAre(ProgressUpdate{progress_update::Fraction{1.0}}))
        << "2.0 and 2.25 both show as a full bar";
}

TEST_F(ProgressSpacingTest, AComputedSpinningFlagStartsAndStopsTheIndicator) {
    auto loading = create_signal(owner, false);
    const NodeId node = mount(activity_indicator([loading] { return loading.get(); }));
    EXPECT_FALSE(progress_props(node).spinning);
    // Each change is drained on its own. Set and reset before a single drain, the flag would end
    // where it began.
    loading.set(true);
    drain_effects();
    loading.set(false);
    drain_effects();
    EXPECT_THAT(updates(), ElementsAre(ProgressUpdate{progress_update::Spinning{true}},
                                       ProgressUpdate{progress_update::Spinning{false}}));
}

TEST_F(ProgressSpacingTest, ABarIgnoresItsSpinningSetting) {
    // Starts as true, so the false in the props shows that the setting is ignored and not merely
    // copied.
    auto loading = create_signal(owner, true);
    auto piece = progress(0.5);
    piece.props.spinning = [loading] { return loading.get(); };
    const NodeId node = mount(std::move(piece));
    EXPECT_FALSE(progress_props(node).spinning);
    loading.set(false);
    drain_effects();
    EXPECT_TRUE(updates().empty());
}

TEST_F(ProgressSpacingTest, MountingDoesNotSubscribeTheEnclosingEffect) {
    auto done = create_signal(owner, 0.5);
    // The mount has to read `done` for the props. If the enclosing effect subscribed through that
    // read, the change below would run it again and mount a second bar.
    mount_in_effect(owner, [done] { return progress([done] { return done.get(); }); });
    done.set(0.75);
    drain_effects();
    EXPECT_EQ(enclosing_runs, 1);
}

TEST_F(ProgressSpacingTest, AfterTheOwnerIsGoneTheFractionIsNoLongerSent) {
    auto done = create_signal(owner, 0.5);
    const Owner page = create_child_owner(owner);
    mount(progress([done] { return done.get(); }), page);
    // The effect that sends the fraction belongs to `page` and ends with it, while `done` lives on
    // under the fixture's owner and can still change.
    dispose_owner(page);
    done.set(0.75);
    drain_effects();
    EXPECT_TRUE(updates().empty());
}

// Answers every natural-size question with (3, 40) and remembers the proposal.
class RecordingSubview final : public Subview {
public:
    // The measurements under test need only intrinsic_size; the other overrides answer with
    // neutral values.
    Size measure(NodeId, Proposal) override { return {}; }
    void place(NodeId, Rect) override {}
    void place_unmirrored(NodeId, Rect) override {}
    LayoutTraits traits(NodeId) override { return {}; }
    bool hidden(NodeId) override { return false; }
    std::vector<NodeId> children(NodeId) override { return {}; }
    // The two sides differ, so an exchange of width and height shows in the result.
    Size intrinsic_size(Proposal proposal) override {
        asked = proposal;
        return {3, 40};
    }
    std::optional<double> baseline(NodeId, double, double) override { return std::nullopt; }
    void content_size(double, double) override {}
    double scroll_bar_thickness(bool) override { return 0; }
    void overflow(double) override {}

    // Holds only the latest proposal, which is why each measurement below gets a new subview.
    Proposal asked;
};

// The native line measures lying down; an upright one is asked with the
// axes exchanged and answers turned round.
TEST_F(ProgressSpacingTest, AVerticalDividerMeasuresItsLineWithTheAxesExchanged) {
    const NodeId across = mount(divider());
    const NodeId upright = mount(divider(DividerAxis::Vertical));
    EXPECT_EQ(*headless->node(across)->props.get<DividerAxis>(), DividerAxis::Horizontal);
    EXPECT_TRUE(headless->node(across)->traits.fill_width);
    EXPECT_EQ(*headless->node(upright)->props.get<DividerAxis>(), DividerAxis::Vertical);
    EXPECT_TRUE(headless->node(upright)->traits.fill_height);
    EXPECT_FALSE(headless->node(upright)->traits.fill_width);

    RecordingSubview lying;
    EXPECT_EQ(headless->node(across)->delegate->measure(lying, {}, {10.0, 200.0}), (Size{3, 40}));
    EXPECT_EQ(lying.asked, (Proposal{10.0, 200.0}));
    RecordingSubview standing;
    // The proposal 10 by 200 is passed on as 200 by 10, and the answer 3 by 40 is turned into 40
    // by 3. Exchanging only one of the two would give the line the wrong thickness or length.
    EXPECT_EQ(headless->node(upright)->delegate->measure(standing, {}, {10.0, 200.0}), (Size{40, 3}));
    EXPECT_EQ(standing.asked, (Proposal{200.0, 10.0}));
    // An upright line offers no baseline for text to align with.
    EXPECT_FALSE(headless->node(upright)->delegate->baseline(standing, {}, 1, 200));

    // A number cast to the axis type must still give a usable divider, with the trait and the
    // measurement agreeing on its direction.
    const NodeId unknown_axis = mount(divider(static_cast<DividerAxis>(2)));
    EXPECT_TRUE(headless->node(unknown_axis)->traits.fill_height) << "any axis but 0 is upright";
    RecordingSubview also_standing;
    EXPECT_EQ(headless->node(unknown_axis)->delegate->measure(also_standing, {}, {10.0, 200.0}), (Size{40, 3}));
}

TEST_F(ProgressSpacingTest, ASpacerIsAnEmptyMarkedLayoutNode) {
    const NodeId node = mount(spacer());
    const auto* spacer_node = headless->node(node);
    EXPECT_EQ(spacer_node->kind, "kuv.layout");
    EXPECT_TRUE(spacer_node->traits.spacer);
    EXPECT_EQ(spacer_node->traits.weight, 0.0);

    // Offered 100 by 100, it still measures as nothing: a spacer claims no size of its own and is
    // known by its trait alone.
    RecordingSubview subviews;
    EXPECT_EQ(spacer_node->delegate->measure(subviews, {}, {100.0, 100.0}), (Size{0, 0}));
}

} // namespace
} // namespace kuv::testing
