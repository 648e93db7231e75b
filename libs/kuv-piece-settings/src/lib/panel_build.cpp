/*
 * Turns settings sections into plain records for the native panel and collects in a PanelBuild
 * what the records cannot carry. build_sections filters the rows and passes each kept one to
 * shell_row, which takes an id, copies the current texts and leaves the rest to describe_kind.
 * Records are snapshots read untracked; texts and conditions that may change are listed under the
 * record's id for the mount to follow. Slots are only reserved here, so the caller has to mount
 * them.
 */
#include "panel_build.hpp"
#include "row_controls.hpp"

#include <kuv/base/overloaded.hpp>
#include <kuv/piece-settings/rows.hpp>
#include <kuv/pieces/behaviours.hpp>
#include <kuv/pieces/label.hpp>
#include <kuv/pieces/modifiers.hpp>

#include <utility>

namespace kuv::settings::detail {

namespace {

constexpr const char* link_icon = "adw-external-link-symbolic";
constexpr const char* subpage_icon = "go-next-symbolic";

// Shared so that the panel's event handler can hold a copy while it runs: the call may rebuild the
// page and erase the map entry it came from.
Activation activation(std::function<void()> act) {
    return std::make_shared<const std::function<void()>>(std::move(act));
}

// A fixed text is skipped and costs no effect. The mount sends later values only, so the caller
// must put the current text in the record itself.
void follow(PanelBuild& build, const Text& text, ShellUpdateKind kind, std::uint64_t id) {
    if (text.is_reactive()) build.texts.push_back({text, ShellUpdate::for_id(kind, id)});
}

// A control in a slot of its own at the row's end.
void with_control(ShellRow& shell, PanelBuild& build, AnyPieceBox control) {
    shell.kind = ShellRowKind::ActionWithSlot;
    shell.slot_id = reserve_slot(build, SlotMode::Control, std::move(control), std::nullopt);
}

// A row the user activates: the element identifier sits on an invisible
// slot, so automation still finds the row.
void pressable(ShellRow& shell, const SettingsRow& row, PanelBuild& build, Activation act) {
    shell.activatable = true;
    if (row.id) {
        shell.kind = ShellRowKind::ActionWithSlot;
        shell.slot_id = reserve_slot(build, SlotMode::Hidden, nullptr, row.id);
    }
    // Keyed by the row's id, which shell_row has to assign before any row kind is described.
    build.activation.insert_or_assign(shell.id, std::move(act));
}

void action_kind(ShellRow& shell, const SettingsRow& row, const row_kind::Action& kind, PanelBuild& build) {
    shell.error = kind.destructive;
    const Condition enabled = row.enabled;
    const Condition busy = kind.busy;
    // Copies what it needs instead of referring to the row, because the rows of dynamic sections
    // live only as long as one rebuild.
    auto act = activation([title = row.title, kind, enabled, busy] {
        // Both conditions are read at the moment of the press, so a press on a disabled or busy
        // row does nothing even if the panel has not yet caught up.
        if (holds(enabled) && !(busy && busy->get_untracked())) press_action(title, kind);
    });
    if (!busy) {
        pressable(shell, row, build, std::move(act));
        return;
    }
    // A row has one slot id and the busy indicator takes it, so pressable, which may reserve a
    // hidden slot, is not used here.
    shell.activatable = true;
    // The minimum size keeps the slot from measuring as nothing when the indicator itself takes no
    // room.
    with_control(shell, build, erase(modifiable(busy_indicator(*busy)) | min_width(1.0) | min_height(1.0)));
    build.activation.insert_or_assign(shell.id, std::move(act));
}

// Expects the id and texts to be set already. The visit has no catch-all, so a new row kind must
// get a case here before this compiles.
void describe_kind(ShellRow& shell, const std::shared_ptr<SettingsRegistry>& registry, const SettingsRow& row,
                   PanelBuild& build) {
    std::visit(
        Overloaded{
            [&](const row_kind::Toggle& kind) {
                with_control(shell, build, toggle_control(row, kind));
                shell.activatable = true;
                // Activating the row flips the same value the control is given, so pressing the
                // row or the switch leads to one state. The current value is read at the press:
                // off becomes on.
                build.activation.insert_or_assign(shell.id, activation([value = kind.value, enabled = row.enabled] {
                    if (holds(enabled)) value.set(!value.get_untracked());
                }));
            },
            [&](const row_kind::Picker& kind) { with_control(shell, build, picker_control(row, kind)); },
            [&](const row_kind::Slider& kind) { with_control(shell, build, slider_control(row, kind, 180.0)); },
            [&](const row_kind::Stepper& kind) { with_control(shell, build, stepper_control(row, kind)); },
            [&](const row_kind::TextField& kind) {
                with_control(shell, build, with_row_id(row, text_field_control(row, kind) | width(180.0)));
            },
            [&](const row_kind::Info& kind) {
                with_control(shell, build, info_value_label(row, kind));
            },
            [&](const row_kind::Action& kind) { action_kind(shell, row, kind, build); },
            [&](const row_kind::Link& kind) {
                shell.icon = link_icon;
                pressable(shell, row, build,
                          activation([url = kind.url] { open_link(url, LinkOrigin::Program, std::nullopt); }));
            },
            [&](const row_kind::Subpage& kind) {
                shell.icon = subpage_icon;
                // Pushed over the panel; where it cannot be, it opens as
                // anywhere else in the settings.
                pressable(shell, row, build, activation([registry, title = row.title, content = kind.content] {
                              // The title is read when the row is pressed, so the page opens with
                              // the text of that moment, not of the build.
                              open_subpage(registry, title.get_untracked(), content);
                          }));
            },
            [&](const row_kind::Caption&) {
                shell.kind = ShellRowKind::Caption;
                // Sent as CaptionText rather than RowTitle; shell_row leaves captions out of its
                // own title following, or the text would be followed twice.
                follow(build, row.title, ShellUpdateKind::CaptionText, shell.id);
                // A caption is a plain label of the panel; its identifier sits
                // on an invisible slot, so automation still finds it.
                if (row.id) shell.slot_id = reserve_slot(build, SlotMode::Hidden, nullptr, row.id);
            },
            [&](const row_kind::Custom& kind) {
                shell.kind = ShellRowKind::Slot;
                shell.slot_id =
                    reserve_slot(build, SlotMode::Fill, with_row_id(row, modifiable((*kind.content)())), std::nullopt);
            },
        },
        row.kind);
}

} // namespace

// Content may be null, as it is for hidden slots that only carry an element id. The record is
// shared because the mounted panel keeps it after the slot itself is used up by mounting.
std::uint64_t reserve_slot(PanelBuild& build, SlotMode mode, AnyPieceBox content,
                           std::optional<std::string> element_id) {
    const std::uint64_t slot_id = next_native_id();
    build.slots.push_back(SettingsSlot{std::move(element_id),
                                       std::make_shared<SlotRecord>(SlotRecord{slot_id, std::nullopt, std::nullopt, mode}),
                                       std::move(content)});
    return slot_id;
}

std::vector<ShellSection> build_sections(const std::shared_ptr<SettingsRegistry>& registry,
                                         const std::vector<SettingsSection>& sections, PanelBuild& build) {
    std::vector<ShellSection> built;
    for (const SettingsSection& section : sections) {
        // Rows are gathered before anything is recorded, so a section that turns out empty takes
        // no id and leaves no followed header behind. The pointers refer to the caller's sections
        // and are used only within this call.
        std::vector<const SettingsRow*> kept;
        for (const SettingsRow& row : section.rows) {
            if (!row.requirement || (*row.requirement)()) kept.push_back(&row);
        }
        if (kept.empty()) continue;
        ShellSection shell;
        shell.id = next_native_id();
        if (section.header) {
            shell.title = section.header->get_untracked();
            follow(build, *section.header, ShellUpdateKind::SectionTitle, shell.id);
        }
        if (section.footer) {
            shell.description = section.footer->get_untracked();
            follow(build, *section.footer, ShellUpdateKind::SectionDescription, shell.id);
        }
        for (const SettingsRow* row : kept) shell.rows.push_back(shell_row(registry, *row, build));
        built.push_back(std::move(shell));
    }
    return built;
}

ShellRow shell_row(const std::shared_ptr<SettingsRegistry>& registry, const SettingsRow& row, PanelBuild& build) {
    ShellRow shell;
    // Taken first, since the followed texts, the enabled condition and the activation are all
    // filed under it.
    shell.id = next_native_id();
    if (row.enabled) {
        // The condition goes into the build for later changes while the record gets its present
        // value. Without a condition the record keeps its default.
        build.enabled.emplace_back(shell.id, *row.enabled);
        shell.sensitive = row.enabled->get_untracked();
    }
    shell.title = row.title.get_untracked();
    if (!std::holds_alternative<row_kind::Caption>(row.kind)) follow(build, row.title, ShellUpdateKind::RowTitle, shell.id);
    if (row.subtitle) {
        shell.subtitle = row.subtitle->get_untracked();
        follow(build, *row.subtitle, ShellUpdateKind::RowSubtitle, shell.id);
    }
    describe_kind(shell, registry, row, build);
    return shell;
}

} // namespace kuv::settings::detail
