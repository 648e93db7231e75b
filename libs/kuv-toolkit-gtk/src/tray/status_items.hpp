// The status items on the desktop: each item of the framework's list is a
// StatusNotifierItem with its dbusmenu on a session connection of its own,
// registered with the desktop's watcher. Every call gets the whole list:
// items no longer in it leave the bus, kept items send only what changed,
// new ones are exported. A click arrives on the connection's reader thread
// and is handed to the main loop, where it becomes the item's framework
// action: a menu entry's `Action` to no node, the item's activation its
// menu action run at once, the Quit entry the end of the application.
#pragma once

#include "tray_menu.hpp"

#include <kuv/menu/status_item.hpp>
#include <kuv/platform-linux/tray_event.hpp>

#include <optional>
#include <string>
#include <vector>

namespace kuv::gtk::tray {

// Failures are logged and tried again on the next call; the other items
// are still shown.
void show_status_items(const std::vector<StatusItemSpec>& specs);

// What a tray event of the item with the id asks for, if anything.
struct ResolvedEvent {
    TrayAction::Kind kind = TrayAction::Kind::MenuAction;
    std::uint64_t action = 0;
    bool activation = false;  // the item itself, not a menu entry
    friend bool operator==(const ResolvedEvent&, const ResolvedEvent&) = default;
};
std::optional<ResolvedEvent> resolve_event(const std::string& id, const TrayEvent& event);

// The bus name the item with the id is registered under; none when it is
// not shown.
std::optional<std::string> status_item_bus_name(const std::string& id);

// Whether a session bus answers and the watcher has an owner on it; asked
// on a connection of its own each time.
bool status_watcher_present();

// Whether an item is on the bus with a watcher there to show it.
bool status_items_on_desktop();

} // namespace kuv::gtk::tray
