// Decisions that belong to the framework rather than to a toolkit, shared by
// every `Tree` implementation: how built-in controls switch their enabled
// state, which element identifiers menus offer, and a pumped accessibility
// snapshot for the automation engine.
#pragma once

#include <kuv/base/any_value.hpp>
#include <kuv/core/menu.hpp>
#include <kuv/core/tree_types.hpp>

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace kuv {

enum class ControlKind : std::uint8_t { TextField, Button, Toggle, Slider, Picker };

// The enabled-state change of one built-in control; each control has a type
// of its own, so a receiver recognises it by type identity.
template <ControlKind Control>
struct EnabledChange {
    bool enabled = true;
};

// The change for "kuv.text_field", "kuv.button", "kuv.toggle", "kuv.slider"
// and "kuv.picker" (whole kind text); none for any other kind.
std::optional<AnyValue> control_enabled_change(std::string_view kind, bool enabled);

// Whether the value is one of those changes and enables its control.
bool is_enabling_change(const AnyValue& value);

// The declared name of an element identifier: the text before the first
// single ":" (a "::" pair does not count).
std::string_view element_id_base_name(std::string_view element_id);

// Adds the base names of the identifiers of every item row, submenus walked
// recursively, to the set.
void collect_menu_element_ids(const MenuModel& entries, std::set<std::string>& names);

// `tree::accessibility_snapshot`, followed by the pump when it answers a record.
std::optional<AccessibilityRecord> accessibility_snapshot_pumped(NodeId node);

namespace tree {
// The node's accessibility record when it carries a label that is not
// empty; none when no tree is installed or the tree is in use. No pump: the
// caller pumps.
std::optional<AccessibilityRecord> accessibility_snapshot(NodeId node);
} // namespace tree

} // namespace kuv
