// Fluent catalogs built into the program and the bundles made from them.
//
// A catalog table lists one entry per language: the tag as its author wrote
// it and the Fluent source. Each entry becomes one bundle, stored under the
// written tag. A piece package's catalog is a static PieceCatalog whose
// address is its identity; its messages are named "<name>::<key>".
//
// The framework's own catalog lives in catalog/<lang>.ftl; the build embeds
// the sources and generates the key constants (kuv::localization::key) and the
// accessors (kuv::res::str) from the English ids, so a missing key fails to
// compile.
#pragma once

#include <kuv/localization/fluent/bundle.hpp>

#include <span>
#include <string>
#include <string_view>
#include <unordered_map>

namespace kuv::localization {

struct CatalogEntry {
    std::string_view tag;
    std::string_view source;
};

using CatalogTable = std::span<const CatalogEntry>;

struct PieceCatalog {
    std::string_view name;
    std::string_view default_locale;
    CatalogTable entries;
};

using BundleMap = std::unordered_map<std::string, fluent::Bundle>;

// The framework's messages ("kuv_" ids) in en, fr, es, de, ja, zh and ar, in that order.
CatalogTable framework_catalog();

// One equipped bundle per entry, in table order (a later entry with the same
// tag replaces an earlier one). A tag that is not a language identifier gets
// English plural and number rules. Syntax errors are logged and the entries
// that parsed stay available.
BundleMap build_bundles(CatalogTable table);

} // namespace kuv::localization
