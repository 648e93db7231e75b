/*
 * Keeps one localizer per thread and controls access to it through a count of readers and a
 * writing flag. Localizer::init has to come first, since both guards panic without a localizer.
 * Piece catalogs are added one by one, while installing the app's catalogs replaces the app
 * bundles, picks a locale and only then writes the locale signal.
 */
#include <kuv/localization/localizer.hpp>

#include "localizer_private.hpp"

#include <kuv/base/env.hpp>
#include <kuv/base/panic.hpp>
#include <kuv/base/thread_slot.hpp>

#include <algorithm>

namespace kuv::localization {
namespace detail {
namespace {

constexpr const char* in_use_message = "kuv-localization: localizer already in use";

// The requested tags lie outside the localizer, so they can be recorded before init and read
// without a guard.
struct ThreadLocalization {
    std::optional<LocalizerState> localizer;
    std::size_t readers = 0;
    bool writing = false;
    std::vector<std::string> requested;
};

constinit thread_local ThreadSlot<ThreadLocalization> t_localization{
    "kuv-localization: used while the thread's storage is destroyed"};

ThreadLocalization& thread_localization() { return t_localization.get(); }

} // namespace

ReadGuard::ReadGuard() {
    auto& state = thread_localization();
    // The checks come before the count goes up: a constructor that throws gets no destructor call,
    // so a count raised earlier would never come down again.
    if (state.writing) throw Panic(in_use_message);
    if (!state.localizer) throw Panic("kuv-localization: no localizer on this thread");
    ++state.readers;
    m_state = &*state.localizer;
}

ReadGuard::~ReadGuard() { --thread_localization().readers; }

WriteGuard::WriteGuard() {
    auto& state = thread_localization();
    // Unlike readers, a writer does not nest: one live reader or writer on this thread is enough
    // for the panic.
    if (state.writing || state.readers > 0) throw Panic(in_use_message);
    if (!state.localizer) throw Panic("kuv-localization: no localizer on this thread");
    state.writing = true;
    m_state = &*state.localizer;
}

WriteGuard::~WriteGuard() { thread_localization().writing = false; }

} // namespace detail

void Localizer::init() {
    auto& state = detail::thread_localization();
    if (state.localizer) return;
    auto initial = env::get_text("KUV_LOCALE");
    // The environment value is taken here without asking whether a bundle supports it; that
    // question is put when the app catalogs are installed.
    std::string locale = initial ? normalize_tag(*initial) : std::string("en");
    auto framework = build_bundles(framework_catalog());
    auto signal = create_signal(root_owner(), std::move(locale));
    // Filled last, so a throw while building leaves the thread without a localizer and the next
    // init starts over.
    state.localizer.emplace(detail::LocalizerState{"en", {}, {}, std::move(framework), signal});
}

void Localizer::register_catalog(const PieceCatalog& catalog) {
    {
        // This guard must end before the write guard below is taken, or the thread would conflict
        // with itself.
        detail::ReadGuard localizer;
        if (localizer->piece_catalogs.contains(&catalog)) return;
    }
    auto bundles = build_bundles(catalog.entries);
    detail::WriteGuard localizer;
    // The catalog's address is both the key and a stored pointer, so the catalog has to outlive
    // this state. Two catalogs with equal names are still separate entries.
    localizer->piece_catalogs.try_emplace(&catalog, detail::PieceCatalogBundles{&catalog, std::move(bundles)});
}

void Localizer::add_requested_locales(std::span<const std::string> tags) {
    auto& requested = detail::thread_localization().requested;
    // Repeats are dropped and the first position kept, because the order is the order of
    // preference when a locale is chosen.
    for (const auto& tag : tags)
        if (std::find(requested.begin(), requested.end(), tag) == requested.end()) requested.push_back(tag);
}

std::vector<std::string> Localizer::requested_locales() { return detail::thread_localization().requested; }

std::string Localizer::fallback_tag() {
    detail::ReadGuard localizer;
    return localizer->fallback_tag;
}

std::size_t Localizer::registered_catalog_count() {
    detail::ReadGuard localizer;
    return localizer->piece_catalogs.size();
}

void Localizer::install_app_catalogs(std::string_view default_locale, CatalogTable table) {
    // The lambda limits the life of the write guard. It returns copies of the signal and the
    // chosen tag, so nothing after it refers to guarded state.
    auto [locale_signal, active] = [&] {
        detail::WriteGuard localizer;
        localizer->app_bundles = build_bundles(table);
        localizer->fallback_tag = std::string(default_locale);
        // A set KUV_LOCALE is the only candidate, even when nothing supports it.
        std::vector<std::string> candidates;
        if (auto forced = env::get_text("KUV_LOCALE")) candidates.push_back(*forced);
        else candidates = detail::thread_localization().requested;
        auto chosen = first_supported_locale(candidates, localizer->app_bundles, localizer->framework_bundles);
        // With bundles en and de and a request for de-AT, the result is de-AT itself; the step
        // down to de happens at each lookup. If no candidate is supported, the default locale
        // becomes active.
        return std::make_pair(localizer->locale, chosen.value_or(std::string(default_locale)));
    }();
    // Written after the localizer is released: dependents may resolve texts.
    locale_signal.set(std::move(active));
}

void register_requested_locales(std::span<const std::string> tags) { Localizer::add_requested_locales(tags); }

void install_app_catalogs(std::string_view default_locale, CatalogTable table) {
    Localizer::init();
    Localizer::install_app_catalogs(default_locale, table);
}

} // namespace kuv::localization
