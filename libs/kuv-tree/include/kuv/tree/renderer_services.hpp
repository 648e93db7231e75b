// Decisions that belong to the framework rather than to a toolkit, shared by
// every `Tree` implementation: how built-in controls switch their enabled
// state, when a canvas hears of its new size, and which nodes report focus. Each control's change has a type of its own until the control
// pieces define their change records.
#pragma once

#include <kuv/base/any_value.hpp>
#include <kuv/core/tree_types.hpp>

#include <cstdint>
#include <optional>
#include <string_view>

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

// Whether a node placed at `now` has a new size to draw for: it had no
// frame, or a side changed by more than a quarter point. A canvas node is
// sent `Resized` then.
bool size_changed(const std::optional<Rect>& before, const Rect& now);

// Whether a node of the kind reports gaining and losing keyboard focus, so
// the framework knows where typing and keys go: the text fields and areas,
// canvases, buttons, toggles and sliders.
bool reports_focus(std::string_view kind);

} // namespace kuv
