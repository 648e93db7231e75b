// The planner's settings: its About record, the general group with the
// appearance and language, in a window of 560 by 640 presented as the
// toolkit suits.
#pragma once

#include <kuv/piece-settings/description.hpp>

namespace ostrel {

[[nodiscard]] kuv::settings::Preferences settings_description();
// Installs the description; the Preferences command, its routes and the
// About surface exist from then on.
void install_settings();

} // namespace ostrel
