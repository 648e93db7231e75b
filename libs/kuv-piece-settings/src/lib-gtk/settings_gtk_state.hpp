// The per-thread state of the settings renderers on GTK: the slots' widgets
// and the panels, each record holding its own references to the widgets it
// names.
#pragma once

#include <kuv/base/borrow_cell.hpp>
#include <kuv/piece-settings/panel.hpp>
#include <kuv/toolkit-gtk/gobject_ptr.hpp>

#include <adwaita.h>

#include <cstdint>
#include <functional>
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

// A sub-page pushed over the panel, until the user leaves it for good.
struct PushedPage {
    WidgetRef page;
    std::function<void()> closed;
};

// Where a panel shows its pages, chosen once: the preferences window it
// sits in, or a view stack with a switcher above it.
enum class ShellMode : std::uint8_t { Dialog = 0, Stack = 1 };

// One panel node. In a stack, the pages are the first page of the panel's
// leaflet that sub-pages are pushed on; in a dialog, sub-pages are pushed on
// a leaflet of their own that the window presents while any is open.
struct ShellState {
    ShellMode mode = ShellMode::Stack;
    WidgetRef panel;      // the node's own GtkFixed, where slot widgets wait
    WidgetRef container;  // the AdwPreferencesWindow (Dialog) or the AdwViewStack (Stack)
    WidgetRef leaflet;    // the AdwLeaflet of sub-pages; in a dialog, none while none is open
    std::vector<PushedPage> subpages;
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

// Half away from zero, saturated to the 32-bit range; NaN is 0.
int whole_points(double value);

SettingsGtkState& settings_gtk_state();
// Null once the thread's teardown has reached the state: widgets that go
// after it have nothing left to forget.
SettingsGtkState* settings_gtk_state_if_alive();

// The panel of the node, when it has one.
std::shared_ptr<ShellState> panel_of_node(std::uint64_t node);

// The widget of the slot, when its node has one now.
WidgetRef slot_widget(std::uint64_t slot_id);

// Adds the rows of one section to its preferences group, noting what must
// be adopted and found later in `built`; `panel_node` receives the rows'
// activations.
void build_shell_rows(GtkWidget* group, const std::vector<ShellRow>& rows, std::uint64_t panel_node,
                      BuiltSections& built);

// The leaflet on which sub-pages are pushed, its first page `pages` when given.
GtkWidget* subpage_leaflet(GtkWidget* pages);
// Pushes a titled page showing the slot over the node's panel; `closed`
// runs once the user has left it for good. False without such a panel.
bool push_subpage(std::uint64_t panel_node, const std::string& title, std::uint64_t slot_id,
                  std::function<void()> closed);
// Sub-pages the user left for good are taken off the panel's leaflet.
void watch_subpages(const std::weak_ptr<ShellState>& state);

} // namespace kuv::settings::gtk
