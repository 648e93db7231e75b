// Value and activation steps: the events a native control delivers for a
// user's edit, posted to the element's node so the piece's own handlers
// update its signals. Each checks before it posts, so a failure leaves the
// element untouched.
#include "elements.hpp"
#include "steps.hpp"

#include <kuv/core/tree_ops.hpp>
#include <kuv/reactive/effect.hpp>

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
        on = !state->flag;
    }
    return answer_of(post_to_element(step.id, ev::SwitchChanged{on}));
}

Response activate(const op::Activate& step) {
    return answer_of(post_to_element(step.id, ev::RowActivated{step.index}));
}

Response select(const op::Select& step) {
    if (auto early = if_present_answer(step.id, step.if_present)) return std::move(*early);
    if (const auto state = element_accessibility(step.id); !state) return state.error();
    return answer_of(post_to_element(step.id, ev::Selected{step.index}));
}

}  // namespace kuv::script::detail
