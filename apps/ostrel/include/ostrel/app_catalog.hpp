// The planner's own messages (English only), built from catalog/en/*.ftl.
//
//   kuv::localization::install_app_catalogs("en", ostrel::app_catalog());
#pragma once

#include <kuv/localization/catalog.hpp>

namespace ostrel {

kuv::localization::CatalogTable app_catalog();

} // namespace ostrel
