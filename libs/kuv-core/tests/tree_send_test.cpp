/*
 * Pins down the two ways of sending an update to a tree node. Compile-time assertions fix which
 * argument types each accepts, so widening either one breaks the build before a test runs. The
 * run-time tests then create a node under the fixture's root, send one update to it and read the
 * fixture's record for the node, the payload type and the relayout flag.
 */
#include <kuv/tree/testing/core_fixture.hpp>

#include <kuv/core/tree_ops.hpp>
#include <kuv/spec/builtin_update.hpp>
#include <kuv/localization/functions.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace kuv::testing {
namespace {

// Turns "does this call compile" into a bool, so that refusals can be asserted too. The refusal
// has to be part of the signature of `send`; a static_assert in its body would not make this
// concept false.
template <class Update>
concept Sendable = requires(NodeId node, Update update) { tree::send(node, update); };

template <class Update>
concept SendableRegistered = requires(NodeId node, Update update) { tree::send_registered(node, update); };

// An update type outside the built-in set; `step` gives the run-time test a payload to compare.
struct ThirdPartyUpdate {
    int step = 0;
};

// The front door takes the closed set and nothing else: not a bare value
// some alternative could be built from, and not an untyped one.
static_assert(Sendable<ButtonUpdate>);
static_assert(Sendable<button_update::Enabled>, "a case of an alternative names its alternative");
static_assert(Sendable<nav_command::Pop>);
static_assert(Sendable<ListItemProps>);
static_assert(Sendable<BuiltinUpdate>);
static_assert(!Sendable<double>);
static_assert(!Sendable<bool>);
static_assert(!Sendable<std::string>);
static_assert(!Sendable<AnyValue>);
static_assert(!Sendable<ThirdPartyUpdate>);
static_assert(!Sendable<localization::CalendarDate>);

// The untyped door is closed to built-in updates, which would skip the renderers' visit.
static_assert(SendableRegistered<ThirdPartyUpdate>);
static_assert(SendableRegistered<localization::CalendarDate>);
static_assert(SendableRegistered<double>);
static_assert(!SendableRegistered<ButtonUpdate>);
static_assert(!SendableRegistered<button_update::Enabled>);
static_assert(!SendableRegistered<AnyValue>);

class TreeSendTest : public CoreTest {
protected:
    // Creates and attaches the node in one `with_tree` call and returns only its id, so the sends
    // happen after that access has ended.
    NodeId node_of(std::string_view kind) {
        return with_tree([&](Tree& tree) {
            const NodeId node = tree.create_node(kind, {}, nullptr, {}, NativeView::Own, MeasureBoundary::Passes, owner);
            tree.append_child(root, node);
            return node;
        });
    }
};

TEST_F(TreeSendTest, ABuiltinUpdateIsShownAndRecordedAsItsAlternative) {
    const NodeId label = node_of("kuv.label");
    tree::send(label, label_update::Text{"Archive"}, Relayout::Yes);
    ASSERT_EQ(record->modifiers.size(), 1u);
    EXPECT_EQ(record->modifiers[0].first, label);
    const auto* sent = record->modifiers[0].second.get<LabelUpdate>();
    ASSERT_NE(sent, nullptr) << "recorded as the alternative, not as the case or the whole set";
    EXPECT_EQ(std::get<label_update::Text>(*sent).text, "Archive");
    // The flag follows the Relayout argument: Yes is recorded as true here, and the other test
    // omits it and gets false.
    EXPECT_EQ(record->modifier_layouts, std::vector<bool>{true});
    EXPECT_EQ(tree::node_text(label.packed()), "Archive") << "the headless tree shows it as GTK does";
}

TEST_F(TreeSendTest, ARegisteredUpdateTravelsAsItWasSent) {
    const NodeId stepper = node_of("kuv.piece.stepper");
    tree::send_registered(stepper, ThirdPartyUpdate{3});
    ASSERT_EQ(record->modifiers.size(), 1u);
    const auto* sent = record->modifiers[0].second.get<ThirdPartyUpdate>();
    ASSERT_NE(sent, nullptr);
    EXPECT_EQ(sent->step, 3);
    EXPECT_EQ(record->modifier_layouts, std::vector<bool>{false});
    // Both names are counted, so the test also fails if the update went through the built-in path
    // as well.
    EXPECT_EQ(std::ranges::count(record->operations, "apply_registered_update"), 1);
    EXPECT_EQ(std::ranges::count(record->operations, "apply_update"), 0);
}

} // namespace
} // namespace kuv::testing
