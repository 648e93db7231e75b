// The settings piece's state on this thread.
#pragma once

#include <kuv/piece-settings/registry.hpp>

#include <map>
#include <memory>
#include <optional>
#include <string>

namespace kuv::settings::detail {

struct SettingsState {
    std::shared_ptr<SettingsRegistry> registry;  // replaced by every install
    std::map<std::string, PieceBuilder> subpages;  // sub-page key to its builder
    // The language active before a stored one was applied: what choosing
    // "System" goes back to.
    std::optional<std::string> system_locale;
    bool startup_done = false;
};

SettingsState& settings_state();

} // namespace kuv::settings::detail
