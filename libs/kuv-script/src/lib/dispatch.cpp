// The main-thread entry of one step: the executor's answer, stamped with the
// animation mode and with evidence of how a successful step used its
// declared element.
#include <kuv/script/engine.hpp>

#include <kuv/core/tree_ops.hpp>
#include <kuv/element-ids/element_id.hpp>
#include <kuv/script-protocol/catalog.hpp>
#include <kuv/script-protocol/ids.hpp>

#include <array>

namespace kuv::script {
namespace {

using Class = IdEvidenceClass;

// Pairs an operation's wire name with the kind of evidence its success gives.
struct OpClass {
    std::string_view op;
    Class use;
};

// Searched by name in class_of. An operation that is not listed gives no evidence, so a new step
// that uses an element needs an entry here. Web evaluation is absent because its class depends on
// its fields, not on its name.
constexpr std::array op_classes{
    OpClass{"scroll_to", Class::interaction},      OpClass{"tap", Class::interaction},
    OpClass{"key", Class::interaction},            OpClass{"drag", Class::interaction},
    OpClass{"hover", Class::interaction},          OpClass{"pan", Class::interaction},
    OpClass{"pinch", Class::interaction},          OpClass{"rotate", Class::interaction},
    OpClass{"submit", Class::interaction},         OpClass{"input", Class::interaction},
    OpClass{"set_value", Class::interaction},      OpClass{"toggle", Class::interaction},
    OpClass{"select", Class::interaction},         OpClass{"reorder", Class::interaction},
    OpClass{"expand", Class::interaction},         OpClass{"tree_move", Class::interaction},
    OpClass{"delete_row", Class::interaction},     OpClass{"swipe_row", Class::interaction},
    OpClass{"context_menu", Class::interaction},   OpClass{"menu", Class::interaction},
    OpClass{"toolbar", Class::interaction},        OpClass{"focus", Class::interaction},
    OpClass{"assert_visible", Class::assertion},   OpClass{"assert_text", Class::assertion},
    OpClass{"assert_value", Class::assertion},     OpClass{"assert_frame", Class::assertion},
    OpClass{"assert_displayed", Class::assertion}, OpClass{"assert_native", Class::assertion},
    OpClass{"assert_focused", Class::assertion},   OpClass{"wait_for", Class::observed},
    OpClass{"assert_missing", Class::negative},    OpClass{"assert_hidden", Class::negative},
};

// A web evaluation that compares its result, by text or contains, is an assertion; one that
// compares nothing has merely observed.
std::optional<Class> class_of(const Step& step) {
    if (const auto* eval = step.get_if<op::WebEval>())
        return eval->text || eval->contains ? Class::assertion : Class::observed;
    for (const OpClass& entry : op_classes)
        if (entry.op == step.op_name()) return entry.use;
    return std::nullopt;
}

// A step that may act only when its element is there gives no evidence when it is not.
bool absent_if_present(const Step& step, const std::string& id) {
    // Asks each record type at compile time whether it has the field, so steps without it count as
    // not conditional and need no code here.
    const auto if_present = std::visit(
        [](const auto& record) {
            if constexpr (requires { record.if_present; }) return bool(record.if_present);
            else return false;
        },
        step.record());
    // Just these three kinds are treated as conditional; an if_present field on another record
    // does not withhold its evidence.
    const bool gated = step.get_if<op::Tap>() || step.get_if<op::Select>() || step.get_if<op::ContextMenu>();
    return gated && if_present && !tree::find_by_element_id(id);
}

// Names the declared family that the identifier belongs to. A catalog that cannot be had, or an
// identifier that no declaration accepts, yields none and leaves the step's own answer untouched.
std::optional<IdEvidence> evidence(const std::string& id, Class use) {
    const auto catalog = ElementIdCatalog::get([] { return element_id::registry(); });
    if (!catalog) return std::nullopt;
    const auto family = ids::validate_element_id((*catalog)->declarations, id);
    if (!family) return std::nullopt;
    return IdEvidence{(*family)->name, use};
}

}  // namespace

Response run_step(Step step, std::uint32_t request) {
    // This and the next two values are taken before the step is moved into execute_step. The
    // presence check must also come first because the step can remove its own element: after a tap
    // on a button that closes its panel, a later lookup would find nothing and the evidence would
    // be lost.
    const auto use = class_of(step);
    const auto ids = step.element_ids();
    const bool gated_off = !ids.empty() && absent_if_present(step, ids.front());
    Response answer = execute_step(std::move(step), request);
    // Evidence needs a successful answer, a classed operation and a declared element that was
    // there to act on. Only the first identifier is reported, even when a step names several.
    if (!gated_off && answer.ok && use && !ids.empty()) {
        if (auto found = evidence(ids.front(), *use)) answer.id_evidence = {std::move(*found)};
    }
    return answer;
}

}  // namespace kuv::script
