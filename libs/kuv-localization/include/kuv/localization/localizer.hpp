// The per-thread localizer and the choice of the active locale.
//
// Each thread that formats messages has its own localizer, created on first
// use: the framework bundles, the application's bundles once installed, the
// bundles of registered piece catalogs and the locale signal, whose value is
// the active locale tag. Texts resolved inside effects read that signal, so
// a change of locale re-runs exactly them.
//
//   kuv::localization::register_requested_locales(system_locales());
//   kuv::localization::install_app_catalogs("en", app_catalog);
//   kuv::localization::set_locale("de");   // later, from the settings
#pragma once

#include <kuv/localization/catalog.hpp>

#include <kuv/reactive/signal.hpp>

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kuv::localization {

class Localizer final {
public:
    Localizer() = delete;

    // Creates the calling thread's localizer unless it has one: initial
    // locale KUV_LOCALE ("_" turned into "-") or "en", framework bundles, the
    // locale signal under the root owner.
    static void init();
    // Builds and keeps the catalog's bundles, once per catalog identity.
    static void register_catalog(const PieceCatalog& catalog);
    // Appends the tags not yet in the thread's requested list (exact comparison).
    static void add_requested_locales(std::span<const std::string> tags);
    // Installs the application's bundles, makes `default_locale` the fallback
    // and chooses the active locale.
    static void install_app_catalogs(std::string_view default_locale, CatalogTable table);

    [[nodiscard]] static std::vector<std::string> requested_locales();
    [[nodiscard]] static std::string fallback_tag();
    [[nodiscard]] static std::size_t registered_catalog_count();
};

// Hands the system's requested locales to the thread; creates no localizer.
void register_requested_locales(std::span<const std::string> tags);

// The first candidate, normalised, that the deciding bundles support (the
// application's when it has any, else the framework's): by its whole tag, by
// the tag without Unicode extension or by its language; a pseudo-locale tag
// is always accepted.
std::optional<std::string> first_supported_locale(std::span<const std::string> candidates, const BundleMap& app,
                                                  const BundleMap& framework);

// Localizer::init, then Localizer::install_app_catalogs.
void install_app_catalogs(std::string_view default_locale, CatalogTable table);

// Makes the tag ("_" turned into "-") the active locale, whether or not a
// catalog has it; dependents re-run even when it did not change.
void set_locale(std::string_view tag);

// The locale signal (creating the localizer first).
Signal<std::string> locale_signal();

// "_" turned into "-", nothing else.
std::string normalize_tag(std::string_view tag);
// The tag before its first "-u-": ja-JP-u-ca-japanese gives ja-JP.
std::string_view strip_unicode_extension(std::string_view tag);
// The text before the first "-", or the whole tag.
std::string_view language_subtag(std::string_view tag);

} // namespace kuv::localization
