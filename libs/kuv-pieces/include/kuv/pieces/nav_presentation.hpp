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

// Styles 0 to 3 ask for a mode; this one lets the rule choose.
inline constexpr std::uint8_t nav_style_automatic = 255;

namespace nav_mode {
inline constexpr std::uint8_t split = 0;      // rows beside one destination page
inline constexpr std::uint8_t stack = 1;      // rows as the first page, destinations pushed over
inline constexpr std::uint8_t switching = 2;  // one page per item, one shown at a time
inline constexpr std::uint8_t switching_medium = 3;
} // namespace nav_mode

struct NavPresentation {
    std::uint8_t mode = nav_mode::split;
    std::uint8_t native = 0;  // the "kuv.nav" node's presentation byte
    bool automatic = false;

    friend bool operator==(const NavPresentation&, const NavPresentation&) = default;
};

namespace nav_sidebar {

// The mode the rule asks for before any partial representation is applied.
std::uint8_t base_mode(const NavCapabilities& levels, std::uint8_t style, std::uint8_t layout,
                       std::optional<SizeClass> size_class);
NavPresentation choose_presentation(const NavCapabilities& levels, std::uint8_t style, std::uint8_t layout,
                                    std::optional<SizeClass> size_class);

// Whether the mode follows the window's size class after mount.
bool follows_size_class(const NavCapabilities& levels, std::uint8_t style);

// Under the current owner: on every size-class change of `window` whose mode
// differs from the last applied one, sends `SetPresentation` to the node,
// lays out, and calls `apply_mode` with the new mode.
void create_layout_effect(NodeId nav_node, NodeId window, NavCapabilities levels, std::uint8_t style,
                          std::uint8_t layout, std::uint8_t mounted_mode, std::function<void(std::uint8_t)> apply_mode);

// Whether the toolkit reports the modes it switches to itself.
bool follows_toolkit(const NavCapabilities& levels);

// Under the current owner: each `ev::PresentationChanged` the node receives
// calls `apply_mode` with the reported mode, then lays out; other events
// pass by.
void attach_presentation_handler(NodeId nav_node, std::function<void(std::uint8_t)> apply_mode);

} // namespace nav_sidebar

} // namespace kuv
