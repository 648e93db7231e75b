/*
 * Gives renderers helpers for controls, element ids and accessibility. A constant table pairs each
 * control kind with functions that build and read its enabled change, so both directions use the
 * same entries.
 */
#include <kuv/core/pump.hpp>
#include <kuv/core/renderer_services.hpp>
#include <kuv/core/tree_access.hpp>

#include <array>
#include <utility>

namespace kuv {
namespace {

template <ControlKind Control>
AnyValue make_change(bool enabled) {
    return AnyValue::make<EnabledChange<Control>>(enabled);
}

struct ControlEntry {
    std::string_view kind;
    AnyValue (*make)(bool enabled);
    // Returns null when the value holds another control's change, which lets a search move on to
    // the next entry.
    const bool* (*enabled_of)(const AnyValue& value);
};

template <ControlKind Control>
const bool* enabled_of(const AnyValue& value) {
    const auto* change = value.get<EnabledChange<Control>>();
    return change ? &change->enabled : nullptr;
}

template <ControlKind Control>
constexpr ControlEntry entry(std::string_view kind) {
    return {kind, &make_change<Control>, &enabled_of<Control>};
}

constexpr std::array controls{
    entry<ControlKind::TextField>("kuv.text_field"), entry<ControlKind::Button>("kuv.button"),
    entry<ControlKind::Toggle>("kuv.toggle"),        entry<ControlKind::Slider>("kuv.slider"),
    entry<ControlKind::Picker>("kuv.picker"),
};

} // namespace

std::optional<AnyValue> control_enabled_change(std::string_view kind, bool enabled) {
    for (const auto& control : controls) {
        if (control.kind == kind) return control.make(enabled);
    }
    return std::nullopt;
}

bool is_enabling_change(const AnyValue& value) {
    for (const auto& control : controls) {
        // The first entry that knows the value decides. False therefore means either a disabling
        // change or no enabled change at all.
        if (const bool* enabled = control.enabled_of(value)) return *enabled;
    }
    return false;
}

std::string_view element_id_base_name(std::string_view element_id) {
    // A doubled colon is skipped as a pair and a single one ends the name: "save:3" gives "save",
    // and "a::b:c" gives "a::b". The result is a view into the argument, so it lives no longer
    // than that text.
    for (std::size_t at = element_id.find(':'); at != std::string_view::npos; at = element_id.find(':', at + 2)) {
        if (at + 1 >= element_id.size() || element_id[at + 1] != ':') return element_id.substr(0, at);
    }
    return element_id;
}

void collect_menu_element_ids(const MenuModel& entries, std::set<std::string>& names) {
    for (const auto& entry : entries) {
        if (const auto* submenu = entry.submenu()) {
            // Submenus contribute only the items inside them. The set merges equal base names, so
            // "open:1" and "open:2" leave one "open".
            collect_menu_element_ids(submenu->entries, names);
        } else if (const auto* item = entry.item(); item && item->id) {
            names.emplace(element_id_base_name(*item->id));
        }
    }
}

std::optional<AccessibilityRecord> accessibility_snapshot_pumped(NodeId node) {
    auto record = tree::accessibility_snapshot(node);
    // Using the tree may have left events waiting, so they are handled before the record is
    // returned.
    if (record) pump_epilogue();
    return record;
}

namespace tree {

std::optional<AccessibilityRecord> accessibility_snapshot(NodeId node) {
    Tree* tree = detail::try_acquire_tree();
    // A tree that cannot be acquired gives no record, as does a missing or empty label.
    if (!tree) return std::nullopt;
    auto record = detail::call_held(*tree, [&](Tree& held) { return held.accessibility(NodeId::unpack(node.packed())); });
    if (!record || !record->label || record->label->empty()) return std::nullopt;
    return record;
}

} // namespace tree

} // namespace kuv
