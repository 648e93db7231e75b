/*
 * Collects entry functions in one process-wide list and turns them into a map from piece kind to
 * renderer entry. A registration only appends its function; the functions are called when a
 * registry is built, so one added later is missing from registries already built. Lookups then
 * read that map.
 */
#include "controls/controls.hpp"

#include <kuv/base/log.hpp>
#include <kuv/toolkit-gtk/renderer_registry.hpp>
#include <kuv/toolkit-gtk/resource_bundle.hpp>

namespace kuv::gtk {
namespace {

std::vector<RendererEntryFn>& registered_entries() {
    // Created on first use, so a registration made during static initialisation of another source
    // file finds it ready.
    static std::vector<RendererEntryFn> entries;
    return entries;
}

} // namespace

RendererRegistration::RendererRegistration(RendererEntryFn entry) { registered_entries().push_back(entry); }

RendererRegistry::RendererRegistry(const std::vector<RendererEntryFn>& entries) {
    for (RendererEntryFn entry_fn : entries) {
        const RendererEntry entry = entry_fn();
        const auto [at, added] = m_entries.insert_or_assign(std::string(entry.kind), entry);
        if (!added) log::warn("kuv_spec", "duplicate renderer for piece kind {} — later registration wins", entry.kind);
    }
}

const RendererEntry* RendererRegistry::find(std::string_view kind) const {
    if (m_entries.empty()) return nullptr;
    auto found = m_entries.find(std::string(kind));
    return found != m_entries.end() ? &found->second : nullptr;
}

// The library's own controls first, so a registered entry may replace one.
// The bundle comes first: the registry's renderers may read its assets.
RendererRegistry build_renderer_registry() {
    register_resource_bundle_from_env();
    std::vector<RendererEntryFn> entries = native_control_entries();
    entries.insert(entries.end(), registered_entries().begin(), registered_entries().end());
    return RendererRegistry(entries);
}

} // namespace kuv::gtk
