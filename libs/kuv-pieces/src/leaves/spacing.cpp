#include <kuv/pieces/spacing.hpp>

#include <kuv/core/layout_delegate.hpp>
#include <kuv/core/node_creation.hpp>
#include <kuv/layout/layout.hpp>

#include <memory>
#include <optional>

namespace kuv {

NodeId DividerSettings::mount(NodeId parent) && {
    // The renderer draws the line along the axis, so its natural size is
    // already the right way round.
    LayoutTraits traits;
    traits.fill_width = axis == DividerAxis::Horizontal;
    traits.fill_height = axis == DividerAxis::Vertical;
    return create_child(parent, "kuv.divider", AnyValue::make<DividerAxis>(axis), traits);
}

NodeId SpacerSettings::mount(NodeId parent) && {
    LayoutTraits traits;
    traits.spacer = true;
    return create_layout_child(parent, std::make_shared<PassThroughDelegate>(), traits);
}

} // namespace kuv
