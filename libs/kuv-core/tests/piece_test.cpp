/*
 * Checks how a piece with wrappers and modifiers is turned into nodes. Wrappers nest from the
 * inside out, so mounting starts at the last one added and works inward to the props, whose node
 * is the core node. Node modifiers then act on the core node and outer modifiers on the outermost
 * one. When the two differ, they are linked, so that a gesture enabled on the outermost node is
 * found from the core node. The helpers below make this visible by building named nodes and
 * logging each modifier's target.
 */
#include <kuv/tree/testing/core_fixture.hpp>

#include <kuv/base/panic.hpp>
#include <kuv/core/node_creation.hpp>
#include <kuv/core/piece.hpp>
#include <kuv/core/tree_ops.hpp>

#include <gmock/gmock.h>

namespace kuv::testing {
namespace {

using ::testing::ElementsAre;

// The smallest props type that a Piece can hold: mounting uses up the value and creates one label
// node with the text as its payload.
struct LabelProps {
    std::string text;
    NodeId mount(NodeId parent) && { return create_child(parent, "kuv.label", AnyValue::make<std::string>(text)); }
};

// Encloses the inner piece in a layout node of its own, named by `kind`.
class LayoutWrapper final : public Wrapper {
public:
    explicit LayoutWrapper(std::string kind) : m_kind(std::move(kind)) {}
    AnyPieceBox wrap(AnyPieceBox inner) && override {
        struct Wrapped final : AnyPiece {
            std::string kind;
            AnyPieceBox inner;
            // Creates its own node first, since the inner piece needs it as parent, and returns
            // that node, so the caller always gets the outermost one.
            NodeId mount(NodeId parent) && override {
                const NodeId node = create_child(parent, kind, {});
                std::move(*inner).mount(node);
                return node;
            }
        };
        // The fields are set one by one because a struct with virtual functions is no aggregate
        // and cannot take them in braces.
        auto wrapped = std::make_unique<Wrapped>();
        wrapped->kind = m_kind;
        wrapped->inner = std::move(inner);
        return wrapped;
    }

private:
    std::string m_kind;
};

// Replaces the inner piece with a node of its own and never mounts it.
class DroppingWrapper final : public Wrapper {
public:
    // The inner box is taken by value and destroyed unmounted, so no core node ever comes to
    // exist.
    AnyPieceBox wrap(AnyPieceBox) && override {
        struct Replacement final : AnyPiece {
            NodeId mount(NodeId parent) && override { return create_child(parent, "kuv.divider", {}); }
        };
        return std::make_unique<Replacement>();
    }
};

class Recorder final : public NodeModifier {
public:
    Recorder(std::vector<std::string>& log, std::string name, bool fails = false)
        : m_log(log), m_name(std::move(name)), m_fails(fails) {}
    void apply(NodeId node) && override {
        if (m_fails) throw Panic("modifier");
        m_log.push_back(m_name + "@" + *tree::node_kind(node));
    }

private:
    std::vector<std::string>& m_log;
    std::string m_name;
    bool m_fails;
};

// Owns the log that the recorders write to. As a fixture member it outlives the pieces built in a
// test body.
class PieceTest : public CoreTest {
protected:
    std::vector<std::string> applied;
    std::unique_ptr<NodeModifier> modifier(std::string name, bool fails = false) {
        return std::make_unique<Recorder>(applied, std::move(name), fails);
    }
};

TEST_F(PieceTest, TheFirstWrapperIsInnermostAndTheCoreNodeIsLinkedToTheOutermost) {
    auto piece = Piece<LabelProps>{{"hi"}}
                     .wrap(std::make_unique<LayoutWrapper>("kuv.padding"))
                     .wrap(std::make_unique<LayoutWrapper>("kuv.frame"))
                     .modify(modifier("id"))
                     .modify_outer(modifier("outer"));
    const NodeId node = mount_piece(std::move(piece), root);

    EXPECT_EQ(tree::node_kind(node), "kuv.frame");
    const NodeId padding = *tree::first_child(node);
    EXPECT_EQ(tree::node_kind(padding), "kuv.padding");
    const NodeId label = *tree::first_child(padding);
    EXPECT_EQ(tree::node_kind(label), "kuv.label");
    // "id" acts on the core label and "outer" on the frame, the last wrapper added.
    EXPECT_THAT(applied, ElementsAre("id@kuv.label", "outer@kuv.frame"));

    // The gesture is enabled on the frame only; finding it from the label is the proof that the
    // two are linked.
    with_tree([&](Tree& tree) { tree.enable_gesture(node, GestureKind::Tap); });
    EXPECT_EQ(with_tree([&](Tree& tree) { return tree.gesture_target(label, GestureKind::Tap); }), node);
}

TEST_F(PieceTest, WithoutWrappersNothingIsLinkedAndOuterModifiersFollowNodeModifiers) {
    // Forgets the operations of the fixture's setup, so the count below covers this mount alone.
    record->operations.clear();
    const NodeId node =
        mount_piece(Piece<LabelProps>{{"x"}}.modify_outer(modifier("outer")).modify(modifier("id")), root);
    EXPECT_EQ(tree::node_kind(node), "kuv.label");
    EXPECT_THAT(applied, ElementsAre("id@kuv.label", "outer@kuv.label"));
    EXPECT_EQ(std::ranges::count(record->operations, "link_id_host"), 0);
}

TEST_F(PieceTest, AWrapperThatDropsItsInnerPieceGetsTheOuterModifiers) {
    record->operations.clear();
    const NodeId node = mount_piece(
        Piece<LabelProps>{{"x"}}.wrap(std::make_unique<DroppingWrapper>()).modify(modifier("id")).modify_outer(
            modifier("outer")),
        root);
    EXPECT_EQ(tree::node_kind(node), "kuv.divider");
    // "id" is missing because its target, the core node, was never created. The outer modifier
    // still has the divider to act on.
    EXPECT_THAT(applied, ElementsAre("outer@kuv.divider"));
    EXPECT_EQ(std::ranges::count(record->operations, "link_id_host"), 0);
}

TEST_F(PieceTest, APanickingNodeModifierStopsTheMountAfterTheNodeExists) {
    auto piece = Piece<LabelProps>{{"x"}}
                     .wrap(std::make_unique<LayoutWrapper>("kuv.padding"))
                     .modify(modifier("first"))
                     .modify(modifier("second", true))
                     .modify(modifier("third"))
                     .modify_outer(modifier("outer"));
    record->operations.clear();
    EXPECT_THROW(mount_piece(std::move(piece), root), Panic);
    // Modifiers run in the order they were added: "first" is logged, "second" throws, and "third"
    // and "outer" are never reached.
    EXPECT_THAT(applied, ElementsAre("first@kuv.label"));
    EXPECT_EQ(std::ranges::count(record->operations, "link_id_host"), 0);
    // The mount is not rolled back: the padding and the label made before the panic stay attached
    // under the root.
    const NodeId padding = *tree::first_child(root);
    EXPECT_EQ(tree::node_kind(*tree::first_child(padding)), "kuv.label");
}

TEST_F(PieceTest, ErasedPiecesMountThroughTheSameStep) {
    AnyPieceBox erased = erase(Piece<LabelProps>{{"x"}}.wrap(std::make_unique<LayoutWrapper>("kuv.padding")));
    // Mounting the erased box gives the padding node, so erasing keeps the wrapper.
    const NodeId node = std::move(*erased).mount(root);
    EXPECT_EQ(tree::node_kind(node), "kuv.padding");
}

TEST_F(PieceTest, ANestedModifiedPieceRunsItsModifiersInsideTheOuterOnes) {
    auto inner = Piece<LabelProps>{{"x"}}.wrap(std::make_unique<LayoutWrapper>("kuv.padding")).modify(modifier("inner"));
    // The whole inner piece becomes the props of the outer one. Its outermost node, the padding,
    // is therefore the outer piece's core node, and the outer modifier acts on it and not on the
    // label.
    auto outer = Piece<Piece<LabelProps>>{std::move(inner)}
                     .wrap(std::make_unique<LayoutWrapper>("kuv.frame"))
                     .modify(modifier("outer"));
    const NodeId node = mount_piece(std::move(outer), root);

    EXPECT_EQ(tree::node_kind(node), "kuv.frame");
    const NodeId padding = *tree::first_child(node);
    EXPECT_EQ(tree::node_kind(padding), "kuv.padding");
    EXPECT_THAT(applied, ElementsAre("inner@kuv.label", "outer@kuv.padding"))
        << "the outer value's own node is the inner value's outermost node";
    with_tree([&](Tree& tree) { tree.enable_gesture(node, GestureKind::Tap); });
    // The link of the outer piece joins the padding to the frame.
    EXPECT_EQ(with_tree([&](Tree& tree) { return tree.gesture_target(padding, GestureKind::Tap); }), node);
}

TEST_F(PieceTest, AnErasedPieceTakesModifiersOfItsOwn) {
    const NodeId node =
        mount_piece(modifiable(erase(Piece<LabelProps>{{"x"}})).wrap(std::make_unique<LayoutWrapper>("kuv.frame")).modify(
                        modifier("id")),
                    root);
    EXPECT_EQ(tree::node_kind(node), "kuv.frame");
    EXPECT_THAT(applied, ElementsAre("id@kuv.label"));
}

} // namespace
} // namespace kuv::testing
