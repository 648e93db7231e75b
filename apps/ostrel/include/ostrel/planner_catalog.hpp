// The planner's own texts: one English Fluent catalog built into the
// program. Start-up installs it as the application's catalog, after which
// every planner message resolves in the active locale (English, with the
// framework's texts in its seven languages):
//
//   kuv::localization::install_app_catalogs("en", ostrel::planner_catalog());
//   kuv::localization::localize("edit_failed");
#pragma once

#include <kuv/localization/catalog.hpp>

namespace ostrel {

[[nodiscard]] kuv::localization::CatalogTable planner_catalog();

} // namespace ostrel
