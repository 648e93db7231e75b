/*
 * Parses each table entry into a Fluent bundle stored under its tag. Syntax errors are only
 * logged, and whatever the parser still returned is added.
 */
#include <kuv/localization/catalog.hpp>
#include <kuv/localization/functions.hpp>

#include "icu_locale.hpp"

#include <kuv/base/log.hpp>

namespace kuv::localization {

BundleMap build_bundles(CatalogTable table) {
    BundleMap bundles;
    for (const auto& entry : table) {
        fluent::Bundle bundle(parse_language_id(entry.tag).value_or("en"));
        equip_bundle(bundle);
        auto [resource, errors] = fluent::parse(entry.source);
        if (!errors.empty())
            kuv::log::warn("kuv_localization", "kuv-localization: {}: {} syntax error(s)", entry.tag, errors.size());
        // A second definition of an id is dropped; the first one stays.
        (void)bundle.add_resource(std::move(resource));
        // The key is the raw tag, not the normalized id. A later entry with the same tag replaces
        // the whole bundle.
        bundles.insert_or_assign(std::string(entry.tag), std::move(bundle));
    }
    return bundles;
}

} // namespace kuv::localization
