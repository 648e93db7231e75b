// What the renderer's state keeps for the navigation kinds: the
// arrangement of each host, split and inspector, each menu's record, and
// what a split's or inspector's pane tells the arrangement it goes to.
#pragma once

#include <cstdint>

namespace kuv::gtk::nav {

class Arrangement;
struct NavMenu;

// A pane of a split or an inspector: the node it stands for and the side
// it goes to (a `PaneSide`).
struct PaneEntry {
    std::uint64_t node_key = 0;
    std::uint8_t side = 0;
};

} // namespace kuv::gtk::nav
