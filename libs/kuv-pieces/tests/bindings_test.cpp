/*
 * Checks how reactive properties reach a mounted node: which changes cause an operation on the
 * tree, how odd values are treated, and when a binding ends. The tests mount a label with a bound
 * modifier, write to the signal behind it, drain the effects and count the operations the headless
 * tree recorded. The last test needs no node and checks a flag derived from an optional id.
 */
#include "piece_fixture.hpp"

#include <kuv/tree/testing/core_fixture.hpp>

#include <kuv/core/tree_ops.hpp>
#include <kuv/pieces/behaviours.hpp>
#include <kuv/pieces/label.hpp>
#include <kuv/pieces/modifiers.hpp>
#include <kuv/pieces/sources.hpp>
#include <kuv/reactive/effect.hpp>

#include <gmock/gmock.h>

#include <cmath>
#include <limits>

namespace kuv::testing {
namespace {

class BindingsTest : public CoreTest {
protected:
    std::size_t count(std::string_view operation) const { return std::ranges::count(record->operations, operation); }
    // Clears the record before draining, so a count taken afterwards covers this drain alone and
    // not the mount or earlier steps.
    void settle() {
        record->operations.clear();
        drain_effects();
    }
};

// NaN is not equal to itself, so insets that hold one differ from the previous ones on every run,
// though the closure returns the same thing. The tick exists only to make the effect run again.
TEST_F(BindingsTest, APaddingThatYieldsNaNIsSentOnEveryRun) {
    auto tick = create_signal(owner, 0);
    with_owner(owner, [&] {
        mount_piece(label("x") | padding(Reactive<Insets>([tick] {
                        tick.get();
                        return Insets{std::nan(""), 0, 0, 0};
                    })),
                    root);
    });
    for (int run = 1; run <= 2; ++run) {
        SCOPED_TRACE(run);
        tick.set(run);
        settle();
        EXPECT_EQ(count("mark_needs_layout"), 1U);
    }
}

TEST_F(BindingsTest, FrameLengthsAreCleanedAndAPresenceChangeIsSent) {
    auto width = create_signal(owner, std::optional<double>(120.0));
    const NodeId outer = with_owner(owner, [&] {
        return mount_piece(label("x") | optional_frame([width] { return width.get(); }, std::optional<double>()), root);
    });
    // The label inside the frame gets a natural width of 50, which tells an absent width (50) from
    // a cleaned one (0) and from the initial 120.
    headless->set_natural_size(*tree::first_child(outer), {50, 20});
    const auto width_after = [&](std::optional<double> value) {
        width.set(value);
        settle();
        tree::relayout();
        return tree::frame(outer)->width;
    };
    const double inf = std::numeric_limits<double>::infinity();
    // Each of these lengths ends up as 0, with a signal write, a drain and a layout pass per
    // value.
    for (const double bad : {-3.0, inf, std::nan("")}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(width_after(bad), 0.0);
    }
    EXPECT_EQ(width_after(std::nullopt), 50.0) << "an absent width takes the content's";
    // Counts only the change from a present 0 to no width, since settle cleared the record just
    // before it. The next settle writes nothing and so must record nothing.
    EXPECT_EQ(count("mark_needs_layout"), 1U);
    settle();
    EXPECT_EQ(count("mark_needs_layout"), 0U) << "nothing changed";
}

TEST_F(BindingsTest, AnEnabledFlagFalseAtMountDisablesTwiceAndEndsHoverEachTime) {
    auto allowed = create_signal(owner, false);
    std::vector<bool> disabled_events;
    const NodeId node = with_owner(owner, [&] {
        return mount_piece(label("x") | enabled([allowed] { return allowed.get(); }), root);
    });
    EXPECT_EQ(count("set_enabled"), 2U) << "the mount, then the binding's first run";
    // Recording starts after the mount, so what the two disabling calls there caused is not in
    // seen.
    record_events(node, "node");
    allowed.set(true);
    settle();
    EXPECT_EQ(count("set_enabled"), 1U);
    EXPECT_TRUE(seen.empty()) << "enabling ends nothing";
    allowed.set(false);
    settle();
    // The earlier enabling added nothing, so this one entry comes from the switch back to false.
    EXPECT_THAT(seen, ::testing::ElementsAre("node:26"));
}

TEST_F(BindingsTest, BindingsStopWithTheirOwner) {
    auto inset = create_signal(owner, 1.0);
    const Owner page = create_child_owner(owner);
    with_owner(page, [&] {
        mount_piece(label("x") | padding(Reactive<Insets>([inset] { return Insets{inset.get(), 0, 0, 0}; })), root);
    });
    // Disposed before the write: the signal belongs to the outer owner and is still usable, but
    // the effect under page is gone and must not mark the layout.
    dispose_owner(page);
    inset.set(5.0);
    settle();
    EXPECT_EQ(count("mark_needs_layout"), 0U);
}

// A flag over an optional id: it reads whether an id is held, follows it
// when read tracked, and writing false clears the id; nothing makes one up.
TEST_F(BindingsTest, APresenceBindingReadsWhetherAValueIsHeldAndClearsIt) {
    const auto id = create_signal(owner, std::optional<std::string>());
    std::vector<std::optional<std::string>> writes;
    // The counted binding notes each write that reaches the id, which shows writes that are
    // swallowed as well as those passed on.
    const Binding<bool> present = PresenceBinding(counted_binding(id, writes));
    std::vector<bool> seen;
    with_owner(owner, [&] {
        create_effect([&] {
            const bool now = present.read();
            // Notes a value only when it differs from the last one, so reruns with the same answer
            // do not lengthen the list.
            if (seen.empty() || seen.back() != now) seen.push_back(now);
        });
    });
    EXPECT_FALSE(present.read_untracked());

    struct Case {
        const char* name;
        std::optional<std::string> held;
        bool written;
        std::vector<std::optional<std::string>> expected_writes;
    };
    // Only the last case may write. In particular, writing true with no id held must leave the id
    // empty, as there is none to put there.
    const std::vector<Case> cases{
        {"true with none held", std::nullopt, true, {}},
        {"false with none held", std::nullopt, false, {}},
        {"true with an id held", "task", true, {}},
        {"false with an id held", "task", false, {std::nullopt}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        id.set(c.held);
        drain_effects();
        EXPECT_EQ(present.read_untracked(), c.held.has_value());
        writes.clear();
        present.write(c.written);
        EXPECT_EQ(writes, c.expected_writes);
    }
    // The last case cleared the id after its own drain, so this drain is what brings the final
    // false into seen.
    drain_effects();
    EXPECT_EQ(seen, (std::vector<bool>{false, true, false})) << "a tracked read follows the id";
}

} // namespace
} // namespace kuv::testing
