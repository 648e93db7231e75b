// Settings rows as pieces: every row kind with its control, the element
// identifiers of its parts, stepper limits and the confirmation that an
// action row may ask for before it acts.
#pragma once

#include <kuv/piece-settings/registry.hpp>

#include <cstdint>
#include <memory>
#include <string>

namespace kuv::settings {

AnyPieceBox row_piece(const std::shared_ptr<SettingsRegistry>& registry, const SettingsRow& row);

// The title, with the subtitle under it when the row has one.
AnyPieceBox title_column(const SettingsRow& row);
// The title column (at most 360 wide) and the control, across the width.
AnyPieceBox value_row(AnyPieceBox title, AnyPieceBox control);

// A stepper's value as shown: truncated toward zero, saturated at the
// 64-bit range, NaN as 0.
std::int64_t stepper_integer(double value);

// Shows a sub-page built by `content`, under `key`: in its own window in the
// window presentation, pushed on the settings stack in the in-app one.
void open_subpage(const std::shared_ptr<SettingsRegistry>& registry, const std::string& key, PieceBuilder content);

} // namespace kuv::settings
