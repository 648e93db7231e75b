// The accessibility audit: what the toolkit exposes to assistive technology
// for each identified widget, compared with what the pieces declared. A
// toolkit that reports no accessibility view has every node skipped.
#include "elements.hpp"
#include "steps.hpp"

#include <kuv/script-protocol/json_text.hpp>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>
#include <array>

namespace kuv::script::detail {
namespace {

std::string role_name(std::uint8_t role, std::uint8_t detail) {
    // Indexed by the role number, so the order must follow the role constants. A number past the
    // end reads as "None".
    static constexpr std::array<std::string_view, 13> names{
        "None",    "Button", "Toggle", "Slider", "TextInput", "Heading", "Image",
        "Meter",   "Group",  "Tree",   "TreeItem", "Tab",     "TabList"};
    // Headings leave before the table is used, because their detail belongs in the name: a detail
    // of 2 gives "Heading(2)".
    if (role == Accessibility::role_heading) return fmt::format("Heading({})", detail);
    return std::string(role < names.size() ? names[role] : "None");
}

// Compares one widget with its declaration and adds a finding for each difference, so a single
// record can add up to four.
void audit(const AuditRecord& record, std::vector<std::string>& findings) {
    const std::string& id = record.element_id;
    const NativeAccessibility& native = record.readout.accessibility;
    if (native.identifier != id)
        findings.push_back(
            fmt::format("{}: native identifier {} ≠ {}", id, optional_text(native.identifier), script::quoted(id)));
    const std::uint8_t declared = record.declared.role;
    // Roles are compared only when both sides name one; a missing role on either side is no
    // finding.
    if (declared != Accessibility::role_none && native.role != Accessibility::role_none && declared != native.role)
        findings.push_back(fmt::format("{}: role {} ≠ expected {}", id, role_name(native.role, native.role_detail),
                                       role_name(declared, record.declared.role_detail)));
    // Only a declared label is checked. A label that the toolkit alone has passes, while a
    // declared one that the toolkit lacks is reported as None. The value text below follows the
    // same rule.
    if (record.declared.label && native.label != record.declared.label)
        findings.push_back(fmt::format("{}: label {} ≠ expected {}", id, optional_text(native.label),
                                       script::quoted(*record.declared.label)));
    if (record.declared.value_text && native.value != record.declared.value_text)
        findings.push_back(fmt::format("{}: value {} ≠ expected {}", id, optional_text(native.value),
                                       script::quoted(*record.declared.value_text)));
}

}  // namespace

Response a11y_audit(const op::A11yAudit& step) {
    std::vector<AuditRecord> records = audit_records();
    if (step.id) {
        // An identifier narrows the audit to its own records. Finding none is retryable, since the
        // element may still appear.
        std::erase_if(records, [&](const AuditRecord& record) { return record.element_id != *step.id; });
        if (records.empty())
            return Response::error(fmt::format("a11y_audit: no element {}", script::quoted(*step.id)), true);
    }
    std::vector<std::string> findings;
    for (const AuditRecord& record : records) {
        // Records without an accessibility report, or with a widget reported as not visible, add
        // no findings, so an audit in which every record is skipped succeeds.
        if (record.readout.accessibility.reported && record.readout.visible != false) audit(record, findings);
    }
    if (findings.empty()) return Response::success();
    // Unlike the missing element above, differences are final: the answer tells the driver that
    // waiting does not help.
    return Response::error(fmt::format("a11y_audit: {}", fmt::join(findings, "; ")), false);
}

}  // namespace kuv::script::detail
