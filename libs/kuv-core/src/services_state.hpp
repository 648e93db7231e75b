// The framework state's records of the core services: configuration,
// ambient window values and appearance. One member of `CoreState`.
#pragma once

#include <kuv/base/borrow_cell.hpp>
#include <kuv/core/ambient.hpp>
#include <kuv/core/app_config.hpp>
#include <kuv/core/appearance.hpp>
#include <kuv/reactive/owner.hpp>
#include <kuv/reactive/trigger.hpp>

#include <optional>
#include <utility>
#include <vector>

namespace kuv::detail {

struct AmbientState {
    BorrowCell<std::vector<std::pair<NodeId, ambient::WindowSignals>>> windows{{}, "kuv: ambient records already in use"};
    std::optional<Insets> pending_safe_area;
};

struct AppearanceState {
    std::optional<Owner> owner;
    std::optional<Signal<bool>> dark;
    std::optional<Signal<ThemePalette>> palette;
    std::optional<Trigger> text_scale;
    std::optional<ThemePalette> current_palette;
    bool system_reduce_motion = false;
    std::optional<bool> rtl;
    std::optional<Rgba> tint;
};

struct ServicesState {
    std::optional<AppConfig> app_config;
    AmbientState ambient;
    AppearanceState appearance;
};

// The calling thread's records.
ServicesState& services();

} // namespace kuv::detail
