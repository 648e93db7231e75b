// What a value-carrying toolbar item reports: the toolkit sends it in a
// `ToolbarItem` event, automation records it directly, and the item's
// handler receives it.
//
//   kuv::set_toolbar_item_value(command, kuv::toolbar_value::Text{"milk"});
//
// The alternatives stand in the order of the sub-kind numbers the toolkit
// and the event's contract give them (0 to 3).
#pragma once

#include <cstdint>
#include <string>
#include <variant>

namespace kuv {

namespace toolbar_value {
// A search entry's text changed.
struct Text {
    std::string text;
    friend bool operator==(const Text&, const Text&) = default;
};
// Enter in a search entry.
struct Submit {
    std::string text;
    friend bool operator==(const Submit&, const Submit&) = default;
};
// A toggle's new state.
struct Flag {
    bool on = false;
    friend bool operator==(const Flag&, const Flag&) = default;
};
// The index of the chosen option in its group.
struct Selection {
    std::uint64_t index = 0;
    friend bool operator==(const Selection&, const Selection&) = default;
};
} // namespace toolbar_value

using ToolbarValue = std::variant<toolbar_value::Text, toolbar_value::Submit, toolbar_value::Flag,
                                  toolbar_value::Selection>;

} // namespace kuv
