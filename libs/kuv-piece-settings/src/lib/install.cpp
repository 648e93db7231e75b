/*
 * Turns a Preferences description into the registry that the settings surfaces read, and keeps it
 * in per-thread state. install collects the providers, merges their groups with the app's, stores
 * the registry and then registers the settings surfaces, the About surface and the routes. Group
 * ids are unique after the merge, which is what lets visible_group look a group up by id.
 */
#include "settings_state.hpp"

#include <kuv/ambient/appearance.hpp>
#include <kuv/piece-settings/window.hpp>
#include <kuv/base/log.hpp>
#include <kuv/base/thread_slot.hpp>
#include <kuv/core/tree_ops.hpp>
#include <kuv/localization-ui/localized_text.hpp>

#include <algorithm>
#include <set>
#include <utility>

namespace kuv::settings {

namespace detail {

// Each thread has its own state, so a registry installed on one thread isn't found by
// installed_registry on another.
constinit thread_local ThreadSlot<SettingsState> t_settings{"kuv-piece-settings: settings used during thread teardown"};

SettingsState& settings_state() { return t_settings.get(); }

} // namespace detail

namespace {

constexpr std::string_view log_target = "kuv_piece_settings";

bool contains_id(const std::vector<SettingsGroup>& groups, std::string_view id) {
    return std::any_of(groups.begin(), groups.end(), [&](const SettingsGroup& group) { return group.id == id; });
}

std::vector<SettingsGroup> provider_groups(std::span<const SettingsProvider* const> providers,
                                           std::span<const std::string_view> excluded) {
    std::vector<SettingsGroup> kept;
    for (const SettingsProvider* provider : providers) {
        // An excluded provider is not even asked whether it is enabled.
        if (std::find(excluded.begin(), excluded.end(), provider->id) != excluded.end()) continue;
        // A provider without an enabled function counts as enabled.
        if (provider->enabled && !provider->enabled()) continue;
        // This runs before build, and also for a provider whose group is then left out as a
        // duplicate.
        if (provider->on_install) provider->on_install();
        SettingsGroup group = provider->build();
        // The provider's order replaces whatever order build put in the group.
        group.order = static_cast<std::int32_t>(provider->order);
        if (contains_id(kept, group.id)) {
            log::error(log_target, "kuv-piece-settings: two providers contribute a group with the id {}; the second is left out",
                       group.id);
            continue;
        }
        kept.push_back(std::move(group));
    }
    return kept;
}

bool presented_in_app(SettingsPresentation presentation) {
    switch (presentation) {
    case SettingsPresentation::Window: return false;
    case SettingsPresentation::InApp: return true;
    case SettingsPresentation::Automatic: break;
    }
    // Left to choose, settings go in the app unless the platform has both an app menu and support
    // for several windows.
    return tree::capability(Cap::AppMenu) == SupportLevel::Unsupported ||
           tree::capability(Cap::MultiWindow) == SupportLevel::Unsupported;
}

// What the desktop calls the settings window, asked at every read.
Text default_title() {
    return [] {
        const auto toolkit = toolkit_name();
        const bool desktop = toolkit == "gtk" || toolkit == "qt";
        return localization::LocalizedText(desktop ? "kuv_preferences" : "kuv_settings").resolve();
    };
}

} // namespace

std::vector<SettingsGroup> merge_groups(std::vector<SettingsGroup> app_groups,
                                        std::span<const SettingsProvider* const> providers,
                                        std::span<const std::string_view> excluded) {
    // Provider groups are built first because their ids win: an app group with the same id is
    // logged and left out. Among the app's own groups the first with an id is kept.
    std::vector<SettingsGroup> from_providers = provider_groups(providers, excluded);
    std::vector<SettingsGroup> merged;
    for (SettingsGroup& group : app_groups) {
        if (contains_id(from_providers, group.id)) {
            log::error(log_target,
                       "kuv-piece-settings: the group id {} belongs to a provider's group; the app's group under that id "
                       "is left out, give it another id",
                       group.id);
        } else if (contains_id(merged, group.id)) {
            log::error(log_target, "kuv-piece-settings: two groups have the id {}; the second is left out", group.id);
        } else {
            merged.push_back(std::move(group));
        }
    }
    std::move(from_providers.begin(), from_providers.end(), std::back_inserter(merged));
    // The sort must be stable to keep app groups ahead of provider groups of equal order. App
    // groups a (0) and b (10) with provider group p (0) come out as a, p, b.
    std::stable_sort(merged.begin(), merged.end(),
                     [](const SettingsGroup& a, const SettingsGroup& b) { return a.order < b.order; });
    return merged;
}

std::vector<const SettingsProvider*> collect_providers(const Preferences& description) {
    std::vector<const SettingsProvider*> collected;
    std::set<const SettingsProvider*> seen;
    const auto add = [&](const SettingsProvider* provider) {
        // Duplicates are recognised by address, not id, so a provider that is both linked and
        // added by hand is taken once, at its linked place.
        if (seen.insert(provider).second) collected.push_back(provider);
    };
    if (!description.without_linked_providers) {
        for (const auto& contribution : Providers::contributions()) {
            for (const SettingsProvider& provider : contribution.records) add(&provider);
        }
    }
    for (const SettingsProvider* provider : description.providers) add(provider);
    return collected;
}

std::shared_ptr<SettingsRegistry> Preferences::install() && {
    const std::vector<const SettingsProvider*> linked = collect_providers(*this);
    auto registry = std::make_shared<SettingsRegistry>(SettingsRegistry{
        merge_groups(std::move(groups), linked, excluded_providers),
        std::move(about),
        title ? std::move(*title) : default_title(),
        Signal<std::string>(std::string()),
        Signal<std::vector<SettingsPage>>({}),
        presented_in_app(presentation),
        false,
    });
    // Stored before the registrations below, so installed_registry already returns it while they
    // run. A later install on the same thread replaces it.
    detail::settings_state().registry = registry;
    detail::register_surfaces(registry, width, height);
    register_about_surface(registry);
    detail::register_routes(registry);
    return registry;
}

// Narrower than in_app: where there is an app menu but no support for several windows, automatic
// presentation is in the app, yet no entry is needed.
bool SettingsRegistry::needs_navigation_entry() const {
    return in_app && tree::capability(Cap::AppMenu) == SupportLevel::Unsupported;
}

std::shared_ptr<SettingsRegistry> installed_registry() { return detail::settings_state().registry; }

// The pointer leads into the registry's own list, so it is valid only while the registry lives and
// its groups aren't changed. An unknown id and a hidden group both give null.
const SettingsGroup* visible_group(const SettingsRegistry& registry, std::string_view id) {
    for (const SettingsGroup& group : registry.groups) {
        if (group.id == id && group.is_visible()) return &group;
    }
    return nullptr;
}

} // namespace kuv::settings
