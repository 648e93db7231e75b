// The navigation host ("kuv.nav") in its flavours: three columns side by
// side, a stack of pushed pages, and pages switched by a view switcher.
#pragma once

#include <kuv/image/readout.hpp>
#include <kuv/spec/navigation_props.hpp>
#include <kuv/tree/split_fold.hpp>

#include <gtk/gtk.h>

#include <cstdint>
#include <optional>
#include <string>

namespace kuv::gtk::nav {

// The columns never get narrower than these, on every tree.
inline constexpr int sidebar_minimum_width = static_cast<int>(split_sidebar_minimum_width);
inline constexpr int detail_minimum_width = static_cast<int>(split_detail_minimum_width);

// The host's outer widget, its arrangement registered.
GtkWidget* create_nav_host(const NavProps& props, std::uint64_t node_key);

// One per flavour, each returning its outer widget.
GtkWidget* create_split_navigation(const NavProps& props);
GtkWidget* create_stack_navigation(std::uint64_t node_key);
GtkWidget* create_switcher_navigation(std::uint64_t node_key);
GtkWidget* create_tab_navigation(const NavTabs& tabs, std::uint64_t node_key);

// A stack host's pages and the one it shows, with the title the shown
// page's header shows (the first page has no header).
struct ShownStack {
    ShownChoice pages;
    std::optional<std::string> title;
};
// None for any widget but a stack host's.
std::optional<ShownStack> shown_stack(GtkWidget* outer);

} // namespace kuv::gtk::nav
