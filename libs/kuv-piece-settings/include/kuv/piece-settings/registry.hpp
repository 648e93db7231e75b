// The installed settings: the merged and ordered groups and the state that
// every settings window, route and piece built from them shares.
#pragma once

#include <kuv/piece-settings/description.hpp>

#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace kuv::settings {

// One page on the settings stack: a group id, "page:<key>" for a sub-page,
// or none for the About page.
struct SettingsPage {
    std::optional<std::string> name;

    std::string segment() const { return name.value_or("about"); }
    std::string title() const;
    static std::optional<SettingsPage> from_segment(std::string_view segment);
    friend bool operator==(const SettingsPage&, const SettingsPage&) = default;
};

struct SettingsRegistry {
    std::vector<SettingsGroup> groups;
    std::optional<AboutInfo> about;
    Text title;
    Signal<std::string> selected_group;
    Signal<std::vector<SettingsPage>> page_path;
    bool in_app = false;
    // Set by an application that shows its own entry for the settings.
    bool has_navigation_entry = false;

    // In the application's navigation, with no application menu to reach them.
    bool needs_navigation_entry() const;
};

// The registry last installed on this thread, if any.
std::shared_ptr<SettingsRegistry> installed_registry();

// The first visible group with this id.
const SettingsGroup* visible_group(const SettingsRegistry& registry, std::string_view id);

// The groups of the application and of the providers as installed:
// providers at most once each, excluded or disabled ones left out, a
// colliding id dropped (a provider's group wins over the application's,
// otherwise the first wins), then ordered by `order` keeping the sequence
// of equal orders. Collisions are logged, never fatal.
std::vector<SettingsGroup> merge_groups(std::vector<SettingsGroup> app_groups,
                                        std::span<const SettingsProvider* const> providers,
                                        std::span<const std::string_view> excluded);

// The linked providers in table order (unless left out), then the explicit
// ones, each record once.
std::vector<const SettingsProvider*> collect_providers(const Preferences& description);

} // namespace kuv::settings
