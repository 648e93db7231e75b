#include <kuv/pieces/spacing.hpp>

#include <kuv/core/layout_delegate.hpp>
#include <kuv/core/node_creation.hpp>
#include <kuv/layout/layout.hpp>

#include <memory>
#include <optional>

namespace kuv {

namespace {

// The native separator only knows its horizontal form: a vertical divider
// asks it for the exchanged proposal and exchanges the answer back.
class VerticalDividerLayout final : public LayoutDelegate {
public:
    Size measure(Subview& subviews, Children, Proposal proposal) const override {
        const Size size = subviews.intrinsic_size({proposal.height, proposal.width});
        return {size.height, size.width};
    }
    void place(Subview&, Children, Rect) const override {}
};

} // namespace

NodeId DividerSettings::mount(NodeId parent) && {
    const auto props = AnyValue::make<DividerAxis>(axis);
    LayoutTraits traits;
    if (axis == DividerAxis::Horizontal) {
        traits.fill_width = true;
        return create_child(parent, "kuv.divider", props, traits);
    }
    traits.fill_height = true;
    return create_child_with_state(parent, "kuv.divider", props, std::make_shared<VerticalDividerLayout>(), traits);
}

NodeId SpacerSettings::mount(NodeId parent) && {
    LayoutTraits traits;
    traits.spacer = true;
    return create_layout_child(parent, std::make_shared<PassThroughDelegate>(), traits);
}

} // namespace kuv
