/*
 * Holds the piece's message catalog, built on the first call and shared afterwards.
 */
#include "catalog_table.hpp"

#include <kuv/piece-corvane/module.hpp>

namespace kuv::corvane {

const localization::PieceCatalog& corvane_catalog() {
    static const localization::PieceCatalog catalog{"kuv_piece_corvane", "en", detail::corvane_catalog_table()};
    return catalog;
}

}  // namespace kuv::corvane
