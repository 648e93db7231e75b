// The native preference panel: the installed settings as one node of kind
// "kuv-piece-settings.panel", which a toolkit with its own preference pages
// draws as pages, groups and rows. What the native panel cannot draw itself
// (a row's control, a row's or a page's own content) is an ordinary piece
// mounted in a slot node under the panel; the renderer moves the slot's
// widget to its place.
//
//   std::move(*panel_piece(registry)).mount(window_root);
#pragma once

#include <kuv/piece-settings/registry.hpp>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kuv::settings {

inline constexpr std::string_view panel_node_kind = "kuv-piece-settings.panel";
inline constexpr std::string_view slot_node_kind = "kuv-piece-settings.slot";

// Delivered to the panel node by its renderer, with a text payload.
inline constexpr std::string_view panel_select_event = "kuv-piece-settings:select";  // the page name
inline constexpr std::string_view panel_row_event = "kuv-piece-settings:row";        // the row id in decimal
inline constexpr std::string_view panel_fill_event = "kuv-piece-settings:fill";      // the slot id in decimal

enum class ShellRowKind : std::uint8_t { Action = 0, ActionWithSlot = 1, Slot = 2, Caption = 3 };

struct ShellRow {
    ShellRowKind kind = ShellRowKind::Action;
    std::uint64_t slot_id = 0;  // for ActionWithSlot and Slot
    std::string title;          // a caption's text for Caption
    std::string subtitle;       // empty: none
    std::uint64_t id = 0;
    std::optional<std::string> icon;
    bool activatable = false;
    bool error = false;  // styled as a destructive action
    bool sensitive = true;
};

struct ShellSection {
    std::string title;        // empty: none
    std::string description;  // empty: none
    std::vector<ShellRow> rows;
    std::uint64_t id = 0;
};

struct ShellPage {
    std::optional<std::uint64_t> slot;  // the page's own content, after its sections
    std::string name;
    std::string title;
    std::vector<ShellSection> sections;
    std::optional<std::string> icon;
};

struct ShellProps {
    std::vector<ShellPage> pages;
    std::string selected;  // empty or naming no page: nothing chosen
    // The node the panel is mounted under, packed.
    std::uint64_t window = 0;
};

// One change of a mounted panel, applied in place.
enum class ShellUpdateKind : std::uint8_t {
    SelectPage = 0,
    PageTitle = 1,
    SectionTitle = 2,
    SectionDescription = 3,
    RowTitle = 4,
    RowSubtitle = 5,
    RowSensitive = 6,
    CaptionText = 7,
    // Replaces what an earlier PageSections put on the page.
    PageSections = 8,
};

struct ShellUpdate {
    ShellUpdateKind kind = ShellUpdateKind::SelectPage;
    std::string name;        // the page, for SelectPage, PageTitle and PageSections
    std::uint64_t id = 0;    // the section or row
    std::string text;        // the new title, description or caption
    bool sensitive = false;  // for RowSensitive
    std::vector<ShellSection> sections;  // for PageSections

    // A change of the page with this name, or of the section or row with this id.
    static ShellUpdate for_page(ShellUpdateKind kind, std::string page_name) {
        ShellUpdate update;
        update.kind = kind;
        update.name = std::move(page_name);
        return update;
    }
    static ShellUpdate for_id(ShellUpdateKind kind, std::uint64_t target) {
        ShellUpdate update;
        update.kind = kind;
        update.id = target;
        return update;
    }
};

// The installed settings as one native panel.
struct SettingsPanel {
    std::shared_ptr<SettingsRegistry> registry;

    NodeId mount(NodeId parent) &&;
};

AnyPieceBox panel_piece(std::shared_ptr<SettingsRegistry> registry);

// Shows a sub-page over the panel mounted last on this thread, natively:
// `content` is mounted for as long as the page is shown. False (and nothing
// made) in the in-app presentation, without a mounted panel, or where the
// toolkit cannot push pages.
bool push_settings_subpage(const std::shared_ptr<SettingsRegistry>& registry, const std::string& title,
                           const PieceBuilder& content);

// Reads a row or slot id from an event payload: decimal digits with at most
// one leading "+", within 64 bits.
std::optional<std::uint64_t> parse_native_id(std::string_view payload);

} // namespace kuv::settings
