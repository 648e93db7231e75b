// The per-thread state of the settings renderers on GTK: the slots' widgets
// and the panels, each record holding its own references to the widgets it
// names.
#pragma once

#include <kuv/base/borrow_cell.hpp>
#include <kuv/piece-settings/panel.hpp>
#include <kuv/toolkit-gtk/gobject_ptr.hpp>

#include <adwaita.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace kuv::settings::gtk {

using kuv::gtk::GObjectPtr;
using WidgetRef = GObjectPtr<GtkWidget>;

// Where an adopted slot widget goes.
enum class SlotPlacement : std::uint8_t {
    RowSuffix = 0,  // at the end of an action row
    SlotHost = 1,   // the child of a KuvSettingsSlotHost
};

struct PendingSlot {
    std::uint64_t slot_id = 0;
    SlotPlacement placement = SlotPlacement::RowSuffix;
    WidgetRef target;
};

// What one PageSections update put on a page, replaced by the next one.
struct PageContents {
    std::vector<std::pair<std::uint64_t, WidgetRef>> sections;
    std::vector<std::uint64_t> row_ids;
    std::vector<std::uint64_t> slot_ids;
};

// The widgets built for some sections: their groups, rows and slot places.
struct BuiltSections {
    std::vector<std::pair<std::uint64_t, WidgetRef>> sections;
    std::map<std::uint64_t, WidgetRef> action_rows;
    std::map<std::uint64_t, WidgetRef> slot_rows;
    std::map<std::uint64_t, WidgetRef> captions;
    std::vector<PendingSlot> suffixes;  // placed before the hosts
    std::vector<PendingSlot> hosts;
};

// One panel node. Pages live in a view stack with a switcher above it.
struct ShellState {
    WidgetRef panel;  // the node's own GtkFixed, where slot widgets wait
    WidgetRef stack;  // the AdwViewStack
    std::uint64_t node = 0;
    std::map<std::string, WidgetRef> pages;
    std::map<std::string, WidgetRef> page_slot_sections;
    std::map<std::uint64_t, WidgetRef> sections;
    std::map<std::uint64_t, WidgetRef> action_rows;
    std::map<std::uint64_t, WidgetRef> slot_rows;
    std::map<std::uint64_t, WidgetRef> captions;
    std::map<std::string, PageContents> page_contents;
    std::vector<PendingSlot> pending;
    bool updating = false;  // while the renderer switches the page itself
};

struct SettingsGtkState {
    BorrowCell<std::map<std::uint64_t, WidgetRef>> slot_widgets{{}, "kuv-piece-settings: slot widgets already in use"};
    BorrowCell<std::map<GtkWidget*, std::uint64_t>> slot_ids{{}, "kuv-piece-settings: slot ids already in use"};
    BorrowCell<std::map<GtkWidget*, std::shared_ptr<ShellState>>> panels{{}, "kuv-piece-settings: panels already in use"};
};

SettingsGtkState& settings_gtk_state();
// Null once the thread's teardown has reached the state: widgets that go
// after it have nothing left to forget.
SettingsGtkState* settings_gtk_state_if_alive();

// The widget of the slot, when its node has one now.
WidgetRef slot_widget(std::uint64_t slot_id);

// Adds the rows of one section to its preferences group, noting what must
// be adopted and found later in `built`; `panel_node` receives the rows'
// activations.
void build_shell_rows(GtkWidget* group, const std::vector<ShellRow>& rows, std::uint64_t panel_node,
                      BuiltSections& built);

} // namespace kuv::settings::gtk
