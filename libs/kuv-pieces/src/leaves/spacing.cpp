#include <kuv/pieces/spacing.hpp>

#include <kuv/core/layout_delegate.hpp>
#include <kuv/core/node_creation.hpp>
#include <kuv/layout/layout.hpp>

#include <memory>
#include <optional>

namespace kuv {

namespace {

// A toolkit measures its separator as a horizontal line (the width it is
// offered, one point high), so an upright one asks with the axes exchanged
// and turns the answer round.
class UprightLineDelegate final : public LayoutDelegate {
public:
    Size measure(Subview& subviews, Children, Proposal proposal) const override {
        const Size lying = subviews.intrinsic_size({proposal.height, proposal.width});
        return {lying.height, lying.width};
    }
    void place(Subview&, Children, Rect) const override {}
};

} // namespace

NodeId DividerSettings::mount(NodeId parent) && {
    const AnyValue props = AnyValue::make<DividerAxis>(axis);
    LayoutTraits traits;
    if (axis == DividerAxis::Horizontal) {
        traits.fill_width = true;
        return create_child(parent, "kuv.divider", props, traits);
    }
    traits.fill_height = true;
    return create_child_with_state(parent, "kuv.divider", props, std::make_shared<UprightLineDelegate>(), traits);
}

NodeId SpacerSettings::mount(NodeId parent) && {
    LayoutTraits traits;
    traits.spacer = true;
    return create_layout_child(parent, std::make_shared<PassThroughDelegate>(), traits);
}

} // namespace kuv
