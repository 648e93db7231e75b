// Whether the application's status item (its icon in the desktop's tray
// area) is wanted. The one rule serves both telling a newly installed tree
// and deciding whether the application keeps running when its last window
// closes.
#pragma once

#include <kuv/base/any_value.hpp>

#include <cstdint>
#include <vector>

namespace kuv {

enum class StatusMode : std::uint8_t { Auto = 0, On = 1, Off = 2 };

namespace status {

// On: always; off: never; auto: while the status menu has entries.
bool wanted();

// Tells a newly installed tree to show the item when it is wanted; sends
// nothing otherwise, not even a request to hide it.
void refresh();

// Nothing in the framework changes these yet; they start auto and empty.
void set_mode(StatusMode mode);
void set_menu(std::vector<AnyValue> entries);

} // namespace status

} // namespace kuv
