// The Fluent sources of the piece's catalog, built in from catalog/*.ftl.
#pragma once

#include <kuv/localization/catalog.hpp>

namespace kuv::corvane::detail {

localization::CatalogTable corvane_catalog_table();

}  // namespace kuv::corvane::detail
