/*
 * Applies the stored colour scheme and language at startup and builds the rows that let the user
 * change them. The pickers write to the preferences, and the subscriptions made in
 * restore_appearance_and_locale carry later values on to the appearance and the locale. Each row
 * builder calls that function first, and a flag in the shared settings state lets its work happen
 * once.
 */
#include "page_parts.hpp"
#include "settings_state.hpp"

#include <kuv/ambient/appearance.hpp>
#include <kuv/base/env.hpp>
#include <kuv/core/tree_ops.hpp>
#include <kuv/localization/localizer.hpp>
#include <kuv/piece-settings/appearance.hpp>

namespace kuv::settings {

namespace {

using detail::message;

// A variable that is set but empty doesn't count as an override.
bool overridden(const char* variable) {
    const auto value = env::get(variable);
    return value && !value->empty();
}

void apply_scheme(ColorScheme scheme) {
    if (tree::capability(Cap::Appearance) != SupportLevel::Unsupported) set_color_scheme(scheme);
}

} // namespace

void set_language(const std::string& tag) {
    if (!tag.empty()) {
        localization::set_locale(tag);
        return;
    }
    // An empty tag means following the system, so the locale recorded at startup is put back; if
    // none was recorded, the current locale is set again.
    const auto& system_locale = detail::settings_state().system_locale;
    localization::set_locale(system_locale ? *system_locale : localization::locale_signal().get_untracked());
}

void restore_appearance_and_locale() {
    detail::SettingsState& state = detail::settings_state();
    if (state.startup_done) return;
    state.startup_done = true;
    // This must come before the stored language is applied, or choosing the system language later
    // would bring back the stored one.
    if (!state.system_locale) state.system_locale = localization::locale_signal().get_untracked();

    if (!overridden(APPEARANCE_PREFERENCE.override_variable)) {
        apply_scheme(APPEARANCE_PREFERENCE.signal().get_untracked());
    }
    if (!overridden(LOCALE_PREFERENCE.override_variable)) {
        const std::string stored = LOCALE_PREFERENCE.signal().get_untracked();
        // An empty stored tag needs no action, since the system locale is already in effect.
        if (!stored.empty()) set_language(stored);
    }
    // Owned by the root, the subscriptions outlast whichever page first asked for a picker.
    with_owner(root_owner(), [] {
        detail::on_later_values<ColorScheme>(APPEARANCE_PREFERENCE.signal(), apply_scheme);
        detail::on_later_values<std::string>(LOCALE_PREFERENCE.signal(), set_language);
    });
}

SettingsRow theme_picker() {
    restore_appearance_and_locale();
    SettingsRow row = SettingsRow::picker(APPEARANCE_PREFERENCE, message("kuv_settings_theme"),
                                          {{ColorScheme::Light, message("kuv_theme_light")},
                                           {ColorScheme::Dark, message("kuv_theme_dark")},
                                           {ColorScheme::FollowSystem, message("kuv_theme_system")}});
    std::get<row_kind::Picker>(row.kind).segmented = true;
    return std::move(row).id_text("theme_picker").requires_capability(Cap::Appearance);
}

SettingsRow language_picker(const std::vector<Language>& languages) {
    restore_appearance_and_locale();
    std::vector<std::pair<std::string, Text>> choices{{std::string(), message("kuv_theme_system")}};
    for (const auto& [tag, name] : languages) choices.emplace_back(tag, Text(name));
    return SettingsRow::picker(LOCALE_PREFERENCE, message("kuv_settings_language"), std::move(choices))
        .id_text("language_picker");
}

SettingsGroup general_group(const std::vector<Language>& languages) {
    restore_appearance_and_locale();
    return SettingsGroup("general", message("kuv_settings_general"))
        .icon_of(Symbol::Settings)
        .row(theme_picker())
        .row(language_picker(languages));
}

} // namespace kuv::settings
