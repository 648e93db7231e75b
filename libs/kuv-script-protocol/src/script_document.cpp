/*
 * Turns steps into a YAML script: write_document wraps plain steps, to_yaml puts one flow_entry
 * per step under the header keys, and each entry is the step's JSON object with its op name moved
 * out to become the single key.
 */
#include <kuv/base/panic.hpp>
#include <kuv/script-protocol/format.hpp>

namespace kuv::script::format {

Json step_to_object(const Step& step) {
    Json value = step.to_value();
    if (!value.is_object()) {
        throw Panic("internal error: entered unreachable code: internally tagged step is an object");
    }
    return value;
}

Json ScriptStep::to_value() const {
    // The extra keys go in first, so the step's own members replace extras of the same name.
    Json value = extra_keys.is_object() ? extra_keys : Json::object();
    if (step.get_if<op::NavBack>()) value.erase("native");
    Json members = step_to_object(step);
    for (auto& [key, member] : members.items()) value[key] = member;
    return value;
}

Json ScriptStep::flow_entry() const {
    Json members = to_value();
    members.erase("op");
    for (auto it = members.begin(); it != members.end();) {
        bool carried = extra_keys.is_object() && extra_keys.contains(it.key());
        // Null members are dropped unless the extra keys held that name.
        if (it->is_null() && !carried) it = members.erase(it);
        else ++it;
    }
    Json entry = Json::object();
    // A step left without members becomes null, so undo gives {"undo": null}.
    entry[std::string(step.op_name())] = members.empty() ? Json(nullptr) : std::move(members);
    return entry;
}

std::string ScriptDocument::to_yaml() const {
    Json document = header_keys.is_object() ? header_keys : Json::object();
    // A header's own on_failure is removed first, so stop_on_failure alone decides.
    document.erase("on_failure");
    if (stop_on_failure) document["on_failure"] = "stop";
    Json flow = Json::array();
    for (const auto& step : steps) flow.push_back(step.flow_entry());
    document["flow"] = std::move(flow);
    return to_block_yaml(document);
}

std::string write_document(std::span<const Step> steps) {
    ScriptDocument document;
    for (const auto& step : steps) document.steps.push_back(ScriptStep{step});
    return document.to_yaml();
}

} // namespace kuv::script::format
