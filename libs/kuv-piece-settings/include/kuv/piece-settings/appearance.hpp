// The two built-in preferences, appearance and display language: their keys,
// the start-up step that restores and keeps applying them, and the pickers of
// the built-in "general" group.
#pragma once

#include <kuv/piece-settings/description.hpp>
#include <kuv/spec/color_scheme.hpp>

#include <string>
#include <utility>
#include <vector>

namespace kuv::settings {

inline constexpr preferences::Preference<ColorScheme> APPEARANCE_PREFERENCE{
    "kuv.appearance", [] { return ColorScheme::FollowSystem; }, "KUV_THEME"};
// A locale tag; empty keeps the language the application started with.
inline constexpr preferences::Preference<std::string> LOCALE_PREFERENCE{
    "kuv.locale", [] { return std::string(); }, "KUV_LOCALE"};

// A language offered in the picker: its tag and its name as shown.
using Language = std::pair<std::string, std::string>;

// Applies the stored appearance and language unless an environment override
// is set, then keeps applying later changes; once per thread.
void restore_appearance_and_locale();

// A tag makes that language active; the empty tag goes back to the one
// active before any stored language was applied.
void set_language(const std::string& tag);

// Light, Dark, System side by side; left out where the toolkit cannot switch.
SettingsRow theme_picker();
// System, then the given languages.
SettingsRow language_picker(const std::vector<Language>& languages);
// "general": the theme picker and the language picker.
SettingsGroup general_group(const std::vector<Language>& languages);

} // namespace kuv::settings
