// Settings row nodes drawn as libadwaita action rows; the renderer is in
// the toolkit's table once this library is linked.
#pragma once

#include <kuv/piece-settings/native_rows.hpp>

#include <cstdint>

namespace kuv::settings::gtk {

// Keeps `width` free at the end of the row with this id for its control;
// nothing for a row id no row has.
void reserve_suffix(std::uint64_t row_id, double width);

} // namespace kuv::settings::gtk
