/*
 * Mounts a switch tied to a bound value in both directions. An effect on the binding's read side
 * sends a new state to the node, and the node's handler writes a state reported by the switch back
 * through the binding. Neither kind of update asks for a new layout.
 */
#include <kuv/pieces/inputs.hpp>

#include <kuv/core/node_creation.hpp>
#include <kuv/core/node_handler.hpp>
#include <kuv/core/tree_ops.hpp>
#include <kuv/pieces/property_effect.hpp>
#include <kuv/pieces/updates.hpp>

namespace kuv {

namespace {

void send_toggle(NodeId node, ToggleUpdate update) {
    tree::send(node, update, kuv::Relayout::No);
}

} // namespace

NodeId ToggleSettings::mount(NodeId parent) && {
    const bool on = value.read_untracked();
    const NodeId node = create_child(parent, "kuv.toggle", AnyValue::make<ToggleProps>(on, enabled.get_untracked()));
    // The props already carry `on`, so the effect receives it as its starting state.
    property_effect<bool>(value.read, on, [node](const bool& checked) { send_toggle(node, toggle_update::Checked{checked}); });
    if (enabled.is_reactive()) {
        property_effect<bool>([flag = enabled] { return flag.get(); }, std::nullopt,
                              [node](const bool& enabled_now) { send_toggle(node, toggle_update::Enabled{enabled_now}); });
    }
    // The switch reports the state the program just set too: only a real
    // difference is written.
    attach_node_handler(node, [value = value](const Event& event) {
        // Null for other kinds of event, which are ignored.
        const auto* changed = event.get<ev::SwitchChanged>();
        if (changed && value.read_untracked() != changed->on) value.write(changed->on);
    });
    return node;
}

} // namespace kuv
