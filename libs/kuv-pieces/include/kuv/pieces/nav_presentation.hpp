// How a sidebar is shown: its mode (split, stack or switching) and the
// presentation byte of its "kuv.nav" node, chosen from the toolkit's
// capability levels, the requested style, the layout and the window's size
// class. Where the toolkit represents every mode natively and the style is
// automatic, the layout effect re-applies the choice when the size class
// changes; where it represents them only in part, the toolkit reports the
// mode it switched to and the presentation handler applies it.
//
//   auto levels = kuv::NavCapabilities::read();        // once, at mount
//   auto chosen = kuv::nav_sidebar::choose_presentation(levels, style, layout,
//                                                        kuv::ambient::size_class_untracked(window));
#pragma once

#include <kuv/ambient/ambient.hpp>
#include <kuv/core/node_id.hpp>
#include <kuv/core/tree_types.hpp>

#include <cstdint>
#include <functional>
#include <optional>

namespace kuv {

// The capability levels the sidebar reads once, when it mounts.
struct NavCapabilities {
    SupportLevel split = SupportLevel::Native;
    SupportLevel tabs = SupportLevel::Native;
    SupportLevel adaptive = SupportLevel::Native;   // adaptive tabs
    SupportLevel represent = SupportLevel::Native;  // the toolkit represents the mode itself
    SupportLevel content = SupportLevel::Native;    // the content list column

    // From the installed tree.
    static NavCapabilities read();

    friend bool operator==(const NavCapabilities&, const NavCapabilities&) = default;
};

// How the sidebar shows its pages. The numbers are those of the
// presentation byte the "kuv.nav" node and its events carry.
enum class NavMode : std::uint8_t {
    Split = 0,      // rows beside one destination page
    Stack = 1,      // rows as the first page, destinations pushed over
    Switching = 2,  // one page per item, one shown at a time
    SwitchingMedium = 3,
};

// The layout preference the automatic style reads.
enum class NavLayout : std::uint8_t {
    Columns = 0,  // side by side, switching pages in narrower windows
    Tabs = 1,     // one page per item, with no sidebar toggle
    Sidebar = 2,  // rows beside a destination, stacked in compact windows
};

// The byte a mode travels as, where a record carries it.
constexpr std::uint8_t nav_mode_byte(NavMode mode) { return static_cast<std::uint8_t>(mode); }

// The split and stack modes push destinations; the switching ones keep a
// page per item.
constexpr bool is_push_mode(NavMode mode) { return mode == NavMode::Split || mode == NavMode::Stack; }

struct NavPresentation {
    NavMode mode = NavMode::Split;
    std::uint8_t native = 0;  // the "kuv.nav" node's presentation byte
    bool automatic = false;

    friend bool operator==(const NavPresentation&, const NavPresentation&) = default;
};

namespace nav_sidebar {

// The mode the rule asks for before any partial representation is applied.
NavMode base_mode(const NavCapabilities& levels, std::optional<NavMode> style, NavLayout layout,
                  std::optional<SizeClass> size_class);
NavPresentation choose_presentation(const NavCapabilities& levels, std::optional<NavMode> style, NavLayout layout,
                                    std::optional<SizeClass> size_class);

// Whether the mode follows the window's size class after mount.
bool follows_size_class(const NavCapabilities& levels, std::optional<NavMode> style);

// Under the current owner: on every size-class change of `window` whose mode
// differs from the last applied one, sends `SetPresentation` to the node,
// lays out, and calls `apply_mode` with the new mode.
void create_layout_effect(NodeId nav_node, NodeId window, NavCapabilities levels, std::optional<NavMode> style,
                          NavLayout layout, NavMode mounted_mode, std::function<void(NavMode)> apply_mode);

// Whether the toolkit reports the modes it switches to itself.
bool follows_toolkit(const NavCapabilities& levels);

// Under the current owner: each `ev::PresentationChanged` the node receives
// calls `apply_mode` with the reported mode, then lays out; other events
// pass by.
// A reported byte that names no mode is ignored.
void attach_presentation_handler(NodeId nav_node, std::function<void(NavMode)> apply_mode);

} // namespace nav_sidebar

} // namespace kuv
