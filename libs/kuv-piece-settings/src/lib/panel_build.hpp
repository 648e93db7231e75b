// What one build of the native panel collects while it turns settings
// sections into panel records: the slots to mount, the texts and enabled
// conditions to follow, and what activating each row does.
#pragma once

#include <kuv/piece-settings/panel.hpp>
#include <kuv/piece-settings/slots.hpp>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kuv::settings::detail {

using Activation = std::shared_ptr<const std::function<void()>>;

// A text that changes: each change is sent as `update` with the new text.
struct FollowedText {
    Text text;
    ShellUpdate update;
};

struct PanelBuild {
    std::vector<SettingsSlot> slots;  // in reservation order
    std::vector<FollowedText> texts;
    std::vector<std::pair<std::uint64_t, Flag>> enabled;  // row id, its condition
    std::map<std::uint64_t, Activation> activation;       // by row id
};

// A new slot id, with the slot to mount for it listed in the build.
std::uint64_t reserve_slot(PanelBuild& build, SlotMode mode, AnyPieceBox content,
                           std::optional<std::string> element_id);

// The sections with at least one row left (a row whose requirement fails
// is left out); each takes an id before its rows do.
std::vector<ShellSection> build_sections(const std::shared_ptr<SettingsRegistry>& registry,
                                         const std::vector<SettingsSection>& sections, PanelBuild& build);

ShellRow shell_row(const std::shared_ptr<SettingsRegistry>& registry, const SettingsRow& row, PanelBuild& build);

} // namespace kuv::settings::detail
