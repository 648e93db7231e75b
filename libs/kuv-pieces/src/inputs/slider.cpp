/*
 * Mounts a slider node and ties it to a binding in both directions. Reported positions, while
 * moving and when committed, are snapped to the step and written to the binding; changes of the
 * binding go back to the node as position updates without a relayout.
 */
#include <kuv/pieces/inputs.hpp>
#include "../sources/ordered_bounds.hpp"

#include <kuv/base/panic.hpp>
#include <kuv/core/node_creation.hpp>
#include <kuv/core/node_handler.hpp>
#include <kuv/core/tree_ops.hpp>
#include <kuv/pieces/property_effect.hpp>
#include <kuv/pieces/updates.hpp>

#include <algorithm>
#include <cmath>

namespace kuv {

namespace {

void send_slider(NodeId node, SliderUpdate update) {
    tree::send(node, update, kuv::Relayout::No);
}

} // namespace

double slider_value(double reported, double min, double max, std::optional<double> step) {
    // With no step, or one that is zero, negative or NaN, the reported value passes through
    // unchanged, not even clamped to the range.
    if (!step || !(*step > 0)) return reported;
    detail::require_ordered_bounds(min, max);
    // Steps count from min, not from 0. With min 1, max 9 and step 3, a report of 4.2 becomes 4,
    // while 9 rounds up to 10 and is clamped back to 9.
    const double snapped = std::round((reported - min) / *step) * *step + min;
    return std::min(std::max(snapped, min), max);
}

NodeId SliderSettings::mount(NodeId parent) && {
    const double at_mount = value.read_untracked();
    LayoutTraits layout;
    layout.fill_width = true;
    const NodeId node = create_child(
        parent, "kuv.slider", AnyValue::make<SliderProps>(step, at_mount, min, max, enabled.get_untracked()), layout);
    // Seeded with the position the props already carry, so only a different value is sent.
    property_effect<double>(value.read, at_mount,
                            [node](const double& position) { send_slider(node, slider_update::Position{position}); });
    // A constant flag is settled by the props and needs no effect.
    if (enabled.is_reactive()) {
        property_effect<bool>([flag = enabled] { return flag.get(); }, std::nullopt,
                              [node](const bool& on) { send_slider(node, slider_update::Enabled{on}); });
    }
    attach_node_handler(node, [value = value, min = min, max = max, step = step](const Event& event) {
        std::optional<double> reported;
        if (const auto* moving = event.get<ev::ValueChanged>()) reported = moving->value;
        else if (const auto* committed = event.get<ev::ValueCommitted>()) reported = committed->value;
        if (reported) value.write(slider_value(*reported, min, max, step));
    });
    return node;
}

} // namespace kuv
