// The settings piece's state on this thread.
#pragma once

#include <kuv/piece-settings/registry.hpp>

#include <map>
#include <memory>
#include <string>

namespace kuv::settings::detail {

struct SettingsState {
    std::shared_ptr<SettingsRegistry> registry;  // replaced by every install
    std::map<std::string, PieceBuilder> subpages;  // sub-page key to its builder
};

SettingsState& settings_state();

} // namespace kuv::settings::detail
