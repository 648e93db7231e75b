// The thread's localisation state and the guarded access to it: any number
// of readers or one writer at a time. A conflicting access can only come from
// a formatting function calling back into localisation; it is a Panic.
#pragma once

#include <kuv/localization/catalog.hpp>

#include <kuv/reactive/signal.hpp>

#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace kuv::localization::detail {

struct PieceCatalogBundles {
    const PieceCatalog* catalog;
    BundleMap bundles;
};

struct LocalizerState {
    std::string fallback_tag = "en";
    std::unordered_map<const PieceCatalog*, PieceCatalogBundles> piece_catalogs;
    BundleMap app_bundles;
    BundleMap framework_bundles;
    Signal<std::string> locale;
};

class ReadGuard final {
public:
    ReadGuard();
    ReadGuard(const ReadGuard&) = delete;
    ReadGuard& operator=(const ReadGuard&) = delete;
    ~ReadGuard();
    const LocalizerState& operator*() const { return *m_state; }
    const LocalizerState* operator->() const { return m_state; }

private:
    const LocalizerState* m_state;
};

class WriteGuard final {
public:
    WriteGuard();
    WriteGuard(const WriteGuard&) = delete;
    WriteGuard& operator=(const WriteGuard&) = delete;
    ~WriteGuard();
    LocalizerState& operator*() const { return *m_state; }
    LocalizerState* operator->() const { return m_state; }

private:
    LocalizerState* m_state;
};

} // namespace kuv::localization::detail
