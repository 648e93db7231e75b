// The application's status item: its icon in the desktop's tray area with a
// menu of its own. One rule says whether it is wanted; the refresh hands a
// wanted item to the installed tree, and the application keeps running
// without windows only while the toolkit reports the item on the desktop,
// so no process is left with neither a window nor a tray item.
#pragma once

#include <kuv/menu/status_item.hpp>

#include <cstdint>

namespace kuv {

enum class StatusMode : std::uint8_t { Auto = 0, On = 1, Off = 2 };

namespace status {

// On: always; off: never; auto: while the item's menu has entries.
bool wanted();

// Hands a newly installed tree the item when it is wanted; sends nothing
// otherwise, not even a request to hide it.
void refresh();

// Whether the last refresh put the item on the desktop: then closing the
// last window leaves the application running.
bool shown();

// Before launch both wait for the mount step's refresh, so what is set then
// is shown at launch; after it they refresh at once, and an item no longer
// wanted leaves the desktop.
void set_mode(StatusMode mode);
// An empty id or title takes the application's.
void set_item(StatusItemSpec item);

} // namespace status

} // namespace kuv
