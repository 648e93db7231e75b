// The pages of the settings: sections, a group's page, a group's row on the
// settings screen, and the pages of the settings stack with their titles.
#pragma once

#include <kuv/piece-settings/registry.hpp>

#include <memory>
#include <optional>
#include <string>

namespace kuv::settings {

// The rows that remain (a row whose requirement fails is left out) with the
// header above and the footer below; none when no row remains.
std::optional<AnyPieceBox> section_piece(const std::shared_ptr<SettingsRegistry>& registry,
                                         const SettingsSection& section);

// The group's sections and content, scrolling, identified "prefs_group:<id>".
AnyPieceBox settings_group_page(const std::shared_ptr<SettingsRegistry>& registry, const SettingsGroup& group);
// As settings_group_page, built again whenever the group's dynamic sections change.
AnyPieceBox group_page(const std::shared_ptr<SettingsRegistry>& registry, const SettingsGroup& group);

// The group's entry on the settings screen: tapping it pushes the group's page.
AnyPieceBox subpage_row(const std::shared_ptr<SettingsRegistry>& registry, const SettingsGroup& group);

// A page of the settings stack: the About page, a group's page or a
// registered sub-page; a page that names nothing gives an empty page.
AnyPieceBox settings_subpage(const std::shared_ptr<SettingsRegistry>& registry, const SettingsPage& page);
// A group's title, a sub-page's key, or the segment itself.
std::string settings_page_title(const std::string& segment);

} // namespace kuv::settings
