/*
 * Checks toggles and sliders between a bound signal and the events of their headless nodes. A
 * toggle writes a reported state only if it differs from the signal, whereas a slider writes each
 * report after snapping it to its step. In the other direction both send an update when the value
 * changes, and a repeated value is not sent again. The record of updates is emptied by each read.
 * Inputs whose owner is disposed must leave their signals untouched.
 */
#include "piece_fixture.hpp"

#include <kuv/base/panic.hpp>
#include <kuv/pieces/inputs.hpp>
#include <kuv/pieces/updates.hpp>
#include <kuv/reactive/effect.hpp>
#include <kuv/reactive/signal.hpp>

#include <gmock/gmock.h>

#include <cmath>
#include <limits>
#include <string>
#include <tuple>

namespace kuv::testing {
namespace {

using ToggleSliderTest = PieceTest;

TEST_F(ToggleSliderTest, AToggleSendsProgramChangesAndWritesOnlyRealSwitchChanges) {
    auto starred = create_signal(owner, false);
    std::vector<bool> writes;
    const NodeId node = with_owner(owner, [&] { return mount_piece(toggle(counted_binding(starred, writes)), root); });

    starred.set(false);
    drain_effects();
    EXPECT_TRUE(updates<ToggleUpdate>().empty());

    HeadlessTree::inject(node, ev::SwitchChanged{true});
    EXPECT_THAT(writes, ::testing::ElementsAre(true));
    // Unlike typed text in a text area, the user's own switch change is sent back to the node.
    EXPECT_THAT(updates<ToggleUpdate>(), ::testing::ElementsAre(ToggleUpdate{toggle_update::Checked{true}}));

    // The switch reports the state the program set: nothing is written back.
    starred.set(false);
    drain_effects();
    // The signal is already false, so the binding is not called and the log still holds one write.
    HeadlessTree::inject(node, ev::SwitchChanged{false});
    EXPECT_THAT(writes, ::testing::ElementsAre(true));
    EXPECT_THAT(updates<ToggleUpdate>(), ::testing::ElementsAre(ToggleUpdate{toggle_update::Checked{false}}));
}

TEST_F(ToggleSliderTest, AReactiveEnabledFlagIsSentAtCreationAndOnChange) {
    auto allowed = create_signal(owner, false);
    auto on = create_signal(owner, false);
    with_owner(owner, [&] {
        mount_piece(toggle(Binding<bool>::of(on), [allowed] { return allowed.get(); }), root);
    });
    EXPECT_THAT(updates<ToggleUpdate>(), ::testing::ElementsAre(ToggleUpdate{toggle_update::Enabled{false}}));
    allowed.set(true);
    drain_effects();
    EXPECT_THAT(updates<ToggleUpdate>(), ::testing::ElementsAre(ToggleUpdate{toggle_update::Enabled{true}}));
}

TEST_F(ToggleSliderTest, SliderValuesSnapToTheStepAndStayInRange) {
    struct Case {
        double reported;
        std::optional<double> step;
        double written;
    };
    // Snapping goes to the nearest multiple with halves upwards: 3.7 / 2.5 = 1.48 gives one step,
    // 2.5, and 3.75 / 2.5 = 1.5 gives two, 5. -3 ends at the minimum, 0. With no step or a step of
    // 0, 3.7 stays as it is, and with no step even 12 passes beyond the maximum of 10.
    for (const Case& c : {Case{3.7, 2.5, 2.5}, Case{9.9, 2.5, 10}, Case{-3, 2.5, 0}, Case{3.75, 2.5, 5},
                          Case{3.7, 0.0, 3.7}, Case{3.7, std::nullopt, 3.7}, Case{12, std::nullopt, 12}}) {
        SCOPED_TRACE(c.reported);
        EXPECT_EQ(slider_value(c.reported, 0, 10, c.step), c.written);
    }
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The NaN bound needs its own case because each ordered comparison with NaN is false, so a
    // plain min > max would let it through.
    for (const auto& [min, max, message] : {std::tuple{10.0, 0.0, "min = 10, max = 0"}, std::tuple{2.0, 1.0, "min = 2, max = 1"},
                                             std::tuple{0.5, nan, "min = 0.5, max = NaN"}}) {
        try {
            (void)slider_value(1, min, max, 1.0);
            ADD_FAILURE() << "bounds out of order or not a number pass";
        } catch (const Panic& panic) {
            EXPECT_EQ(panic.what(), "min > max, or either was NaN. " + std::string(message));
        }
    }
}

TEST_F(ToggleSliderTest, ASliderWritesEveryReportAndSendsBackOnlyChangedPositions) {
    auto volume = create_signal(owner, 0.0);
    std::vector<double> writes;
    const NodeId node =
        with_owner(owner, [&] { return mount_piece(slider(counted_binding(volume, writes), 0, 10, 2.5), root); });
    EXPECT_TRUE(headless->node(node)->traits.fill_width);

    HeadlessTree::inject(node, ev::ValueChanged{3.7});
    HeadlessTree::inject(node, ev::ValueCommitted{3.7});
    // The change and the commit both snap 3.7 to 2.5 and both write. The second leaves the
    // position where it was, so one update is sent.
    EXPECT_THAT(writes, ::testing::ElementsAre(2.5, 2.5));
    EXPECT_THAT(updates<SliderUpdate>(), ::testing::ElementsAre(SliderUpdate{slider_update::Position{2.5}}));

    volume.set(std::numeric_limits<double>::quiet_NaN());
    drain_effects();
    volume.set(std::numeric_limits<double>::quiet_NaN());
    drain_effects();
    // The last position is compared by value, so two NaNs in a row count as two changes.
    EXPECT_EQ(updates<SliderUpdate>().size(), 2U) << "a NaN never equals the last position";
}

TEST_F(ToggleSliderTest, InputsOfADisposedOwnerIgnoreLateEvents) {
    auto on = create_signal(owner, false);
    auto level = create_signal(owner, 0.0);
    const Owner page = create_child_owner(owner);
    const auto [switch_node, slider_node] = with_owner(page, [&] {
        return std::pair{mount_piece(toggle(Binding<bool>::of(on)), root),
                         mount_piece(slider(Binding<double>::of(level), 0, 1), root)};
    });
    dispose_owner(page);
    // The nodes can still be sent events after disposal; it is the inputs' handlers that must no
    // longer act.
    HeadlessTree::inject(switch_node, ev::SwitchChanged{true});
    HeadlessTree::inject(slider_node, ev::ValueCommitted{0.5});
    EXPECT_FALSE(on.get_untracked());
    EXPECT_EQ(level.get_untracked(), 0.0);
}

} // namespace
} // namespace kuv::testing
