#include "core_state_private.hpp"

#include <kuv/core/app_config.hpp>

namespace kuv {
namespace detail {

ServicesState& services() { return state().services; }

} // namespace detail

namespace windows {

void set_app_config(const AppConfig& config) { detail::services().app_config = config; }

std::optional<AppConfig> app_config() { return detail::services().app_config; }

} // namespace windows
} // namespace kuv
