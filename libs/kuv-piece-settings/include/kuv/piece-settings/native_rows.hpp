// Settings rows drawn by the toolkit: what a row node
// ("kuv-piece-settings.row") is made with and told afterwards, the row
// piece that makes one (the row's control is an ordinary piece laid out
// over the row's end), and what the piece side asks of the toolkit's own
// settings renderers.
#pragma once

#include <kuv/base/link_table.hpp>
#include <kuv/piece-settings/registry.hpp>
#include <kuv/spec/symbol.hpp>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace kuv::settings {

inline constexpr std::string_view row_node_kind = "kuv-piece-settings.row";
// Delivered to the row node when the user activates the row.
inline constexpr std::string_view row_activate_event = "kuv-piece-settings:activate";

struct RowProps {
    std::string title;
    std::string subtitle;  // empty: none
    std::uint64_t row_id = 0;
    std::optional<std::string> icon;  // shown at the row's end
    bool activatable = false;
    // A small, dimmed title of up to two lines.
    bool caption_only = false;
    bool sensitive = true;
};

enum class RowUpdateKind : std::uint8_t { Title = 0, Subtitle = 1, Sensitive = 2 };

struct RowUpdate {
    RowUpdateKind kind = RowUpdateKind::Title;
    bool sensitive = false;  // for Sensitive
    std::string text;        // for Title and Subtitle
};

// The piece of a row node: the row with its control, its title, subtitle
// and enabled state followed, and what activating the row does.
struct SettingsRowPiece {
    Condition enabled;
    std::optional<double> control_width;  // the least width offered to the control
    RowProps props;
    Text title;
    std::optional<Text> subtitle;
    AnyPieceBox control;
    std::function<void()> on_activate;

    NodeId mount(NodeId parent) &&;
};

// The row drawn by the toolkit for a settings row without a leading icon;
// none where the toolkit has no rows of its own, and for captions and
// custom rows.
std::optional<AnyPieceBox> native_row(const std::shared_ptr<SettingsRegistry>& registry, const SettingsRow& row);

// What a toolkit's settings renderers offer the piece side, linked in with them:
//   const kuv::settings::NativeSettingsParts::Registrar registrar{"gtk", std::span(&parts, 1)};
struct NativeParts {
    // The icon theme's name for a built-in symbol.
    std::optional<std::string> (*symbol_icon_name)(Symbol symbol) = nullptr;
    // Keeps `width` free at the end of the row with this id for its control.
    void (*reserve_row_suffix)(std::uint64_t row_id, double width) = nullptr;
    // Pushes a titled page over the panel of this node, to show the slot
    // with this id; `closed` runs once when the user has left the page for
    // good. False when the panel cannot push pages.
    bool (*push_page)(std::uint64_t panel_node, const std::string& title, std::uint64_t slot_id,
                      std::function<void()> closed) = nullptr;
    // Puts the text on the desktop's clipboard; a failure is not reported.
    void (*copy_text)(std::string_view text) = nullptr;
};
using NativeSettingsParts = LinkTable<NativeParts>;

// The parts linked into the program; null without any.
const NativeParts* native_parts();

} // namespace kuv::settings
