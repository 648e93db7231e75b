// The navigation host ("kuv.nav") in its flavours: three columns side by
// side, a stack of pushed pages, and pages switched by a view switcher.
#pragma once

#include <kuv/image/readout.hpp>
#include <kuv/spec/navigation_props.hpp>

#include <gtk/gtk.h>

#include <cstdint>
#include <optional>

namespace kuv::gtk::nav {

// The sidebar column never gets narrower than this.
inline constexpr int sidebar_minimum_width = 160;
inline constexpr int detail_minimum_width = 200;

// The host's outer widget, its arrangement registered.
GtkWidget* create_nav_host(const NavProps& props, std::uint64_t node_key);

// One per flavour, each returning its outer widget.
GtkWidget* create_split_navigation(const NavProps& props);
GtkWidget* create_stack_navigation(std::uint64_t node_key);
GtkWidget* create_switcher_navigation(std::uint64_t node_key);
GtkWidget* create_tab_navigation(const NavTabs& tabs, std::uint64_t node_key);

// A stack host's pages and the one it shows; none for any other widget.
std::optional<ShownChoice> shown_stack_pages(GtkWidget* outer);

// Whether a split host of this inner minimum width and sidebar width should
// be compact at an outer width, given whether it is now: it enters below the
// sidebar's minimum and leaves only with room for the remembered sidebar
// width and some slack, so a width between the two does not flicker.
bool split_is_compact(bool compact, double width, double inner_minimum, double sidebar_width);

} // namespace kuv::gtk::nav
