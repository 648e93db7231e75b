/*
 * Creates picker nodes and sends them updates, asking for a new layout only where the update calls
 * for one.
 */
#include <kuv/pieces/picker.hpp>

#include <kuv/core/node_creation.hpp>
#include <kuv/core/tree_ops.hpp>

namespace kuv::detail {

NodeId create_picker_node(NodeId parent, PickerProps props) {
    return create_child(parent, "kuv.picker", AnyValue::make<PickerProps>(std::move(props)));
}

void send_picker(NodeId node, PickerStyle style, PickerUpdate update) {
    // New options relayout in every style, a new selection only in the drop-down. Decided before
    // the update is moved into the send.
    const bool resized = std::holds_alternative<picker_update::Options>(update) ||
                         (std::holds_alternative<picker_update::Select>(update) && style == PickerStyle::DropDown);
    const Relayout relayout = resized ? Relayout::Yes : Relayout::No;
    tree::send(node, std::move(update), relayout);
}

} // namespace kuv::detail
