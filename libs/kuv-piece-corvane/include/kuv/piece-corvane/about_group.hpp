// The one settings group that the Corvane piece adds to every application's
// settings window: About and Support, then the feed's current news and the
// organisation's other apps, computed each time the group's page is built.
//
//   auto group = kuv::corvane::corvane_group();   // installed through the provider
//   auto shown = group.resolve();                 // About, Support, News?, Apps
#pragma once

#include <kuv/piece-settings/description.hpp>

#include <vector>

namespace kuv::corvane {

inline constexpr std::int32_t corvane_group_order = 800;

bool corvane_available();

settings::SettingsGroup corvane_group();

// The News section (only while an announcement is current) and the Apps
// section, from the current feed in the active locale; also lets the feed
// refresh when it is due.
std::vector<settings::SettingsSection> corvane_sections();

// The provider record that contributes the group at installation.
const settings::SettingsProvider& corvane_provider();

}  // namespace kuv::corvane
