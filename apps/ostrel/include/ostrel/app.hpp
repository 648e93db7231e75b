// The planner as the framework starts it: its configuration (window size,
// version, English catalog and the title taken from "app_title").
#pragma once

#include <kuv/core/app_config.hpp>
#include <kuv/localization/catalog.hpp>

namespace ostrel {

kuv::AppConfig app_config();

// The planner's messages: one English catalog built into the program.
kuv::localization::CatalogTable catalog();

} // namespace ostrel
