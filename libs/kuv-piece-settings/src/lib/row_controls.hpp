// The controls of the settings rows, shared by the rows built as pieces and
// the rows of the native panel, which carry them in slots.
#pragma once

#include <kuv/piece-settings/description.hpp>
#include <kuv/pieces/identifiers.hpp>
#include <kuv/pieces/inputs.hpp>
#include <kuv/pieces/modifiers.hpp>

namespace kuv::settings::detail {

Flag row_enabled(const SettingsRow& row);

// The row's identifier on the control, when the row has one.
template <class Props>
AnyPieceBox with_row_id(const SettingsRow& row, Piece<Props> control) {
    if (row.id) return erase(std::move(control) | id(*row.id));
    return erase(std::move(control));
}

AnyPieceBox toggle_control(const SettingsRow& row, const row_kind::Toggle& kind);
AnyPieceBox picker_control(const SettingsRow& row, const row_kind::Picker& kind);
// The slider exactly `slider_width` wide, followed by its value label when
// the row formats its value.
AnyPieceBox slider_control(const SettingsRow& row, const row_kind::Slider& kind, double slider_width);
// "−", the value, "+"; the parts carry identifiers keyed by the row's.
AnyPieceBox stepper_control(const SettingsRow& row, const row_kind::Stepper& kind);
TextField text_field_control(const SettingsRow& row, const row_kind::TextField& kind);
// A progress indicator while `busy` holds, nothing otherwise.
AnyPieceBox busy_indicator(Flag busy);
// The button titled with the row's title, enabled while the row is and it
// is not busy, after a busy indicator when the row has a busy condition.
// With `styled`, a destructive action's button is styled as one.
AnyPieceBox action_control(const SettingsRow& row, const row_kind::Action& kind, bool styled);
// Runs the action, after the user confirmed it when the row asks first.
void press_action(const Text& title, const row_kind::Action& kind);
// The text as it reads now, on the desktop's clipboard where the toolkit offers one.
void copy_text(const Text& text);
// The value of an info row in the secondary colour; a tap on a copyable
// row's value copies it, so assistive technology is told it is a button.
AnyPieceBox info_value_label(const SettingsRow& row, const row_kind::Info& kind);

} // namespace kuv::settings::detail
