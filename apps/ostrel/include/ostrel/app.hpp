// The planner as the framework starts it: its configuration (window size,
// version, English catalog and the title taken from "app_title").
#pragma once

#include <kuv/core/app_config.hpp>

namespace ostrel {

kuv::AppConfig app_config();

} // namespace ostrel
