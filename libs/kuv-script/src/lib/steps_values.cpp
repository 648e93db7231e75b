// Value and activation steps: the events a native control delivers for a
// user's edit, posted to the element's node so the piece's own handlers
// update its signals. Each checks before it posts, so a failure leaves the
// element untouched.
#include "elements.hpp"
#include "steps.hpp"

#include <kuv/core/tree_ops.hpp>
#include <kuv/reactive/effect.hpp>
#include <kuv/script-protocol/json_text.hpp>

#include <fmt/format.h>

namespace kuv::script::detail {

Response submit(const op::Submit& step) { return answer_of(post_to_element(step.value, ev::Submitted{})); }

Response input(const op::Input& step) {
    std::string text = referenced_text(step.text, step.key, step.args);
    const auto node = resolve_element(step.id);
    if (!node) return node.error();
    // The whole text replaced in one edit, as a paste over a selection would.
    tree::set_text_and_notify(*node, std::move(text));
    drain_effects();
    return Response::success();
}

Response set_value(const op::SetValue& step) {
    // Unclamped: the control's handlers decide what an outside value means.
    if (auto changed = post_to_element(step.id, ev::ValueChanged{step.value}); !changed)
        return std::move(changed.error());
    return answer_of(post_to_element(step.id, ev::ValueCommitted{step.value}));
}

Response toggle(const op::Toggle& step) {
    bool on = false;
    if (step.value) {
        on = *step.value;
    } else {
        const auto state = element_accessibility(step.id);
        if (!state) return state.error();
        if (!state->on)
            return Response::error(fmt::format("toggle {}: the element shows no on/off state to flip; give the step a value",
                                               script::quoted(step.id)),
                                   false);
        on = !*state->on;
    }
    return answer_of(post_to_element(step.id, ev::SwitchChanged{on}));
}

Response activate(const op::Activate& step) {
    return answer_of(post_to_element(step.id, ev::RowActivated{step.index}));
}

namespace {

// A picker takes only the index of an option it shows; other kinds (a list,
// a tab bar) decide themselves what an index means.
std::optional<Response> refused_choice(const op::Select& step, NodeId node, const ElementState& state) {
    if (tree::node_kind(node) != "kuv.picker") return std::nullopt;
    if (!state.choice)
        return Response::error(fmt::format("select {}: the picker shows no options yet", script::quoted(step.id)), true);
    if (step.index >= 0 && static_cast<std::uint64_t>(step.index) < state.choice->options) return std::nullopt;
    return Response::error(fmt::format("select {}: index {} is out of range for {} options", script::quoted(step.id),
                                       step.index, state.choice->options),
                           false);
}

}  // namespace

Response select(const op::Select& step) {
    if (auto early = if_present_answer(step.id, step.if_present)) return std::move(*early);
    const auto node = resolve_element(step.id);
    if (!node) return node.error();
    const auto state = element_accessibility(step.id);
    if (!state) return state.error();
    if (auto refused = refused_choice(step, *node, *state)) return std::move(*refused);
    return answer_of(post_to_element(step.id, ev::Selected{step.index}));
}

}  // namespace kuv::script::detail
