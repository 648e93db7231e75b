// What a settings row node ("kuv-piece-settings.row") is made with and told
// afterwards: a toolkit with its own preference rows draws the node as one
// of them, with the row's control placed over its end.
#pragma once

#include <cstdint>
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

} // namespace kuv::settings
