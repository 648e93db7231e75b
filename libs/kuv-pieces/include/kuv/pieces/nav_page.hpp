// A navigation container with a root content and at most one destination
// page above it, open while the `presented` binding reads true. Setting it
// false, a back gesture, a system back request or a route to the root closes
// the page. The page's content is the destination a sidebar registered for
// the page's key.
//
//   NavPage<Key> page{.title = "Lists", .key = "organize", .presented = binding,
//                     .root = build_list, .entries = sidebar_destinations, ...};
//   kuv::NodeId node = std::move(page).mount(parent);          // its own "kuv.nav" node
//   kuv::NodeId content = std::move(page).mount_attached(parent);  // into `scope`'s node
//
// The page takes part in back navigation but adds no route segment. The
// toolbars the root content mounts show only while no page is open over it.
#pragma once

#include <kuv/pieces/nav_host.hpp>
#include <kuv/pieces/nav_selection.hpp>
#include <kuv/pieces/nav_stack.hpp>
#include <kuv/pieces/toolbar.hpp>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kuv {

template <NavKey K>
struct NavPage {
    std::string title;
    // Lists of items the standalone form puts on its root page's bar.
    std::vector<ToolbarSource> toolbar;
    std::optional<std::string> key;    // the sidebar destination shown as the page
    std::optional<Text> title_text;    // replaces `title` as the shown title
    std::optional<Text> page_title;    // shown while the page is open
    Binding<bool> presented;
    // Builds and mounts the root content under the given node.
    std::function<NodeId(NodeId parent)> root;
    std::shared_ptr<NavDestinations<K>> entries;
    // The attached form's enclosing navigation scope.
    std::optional<NavScope> scope;
    // The enclosing cover's slot unless given.
    std::optional<NavSlot> slot;
    // The standalone form's "kuv.nav" node and every page: a navigation
    // view that pushes and pops, unless told otherwise.
    NavNodeCreator create_nav_node = nav_stack::create_stack_node;
    NavPageCreator create_page = nav_stack::create_stack_page;

    // Creates its own "kuv.nav" node; answers it.
    NodeId mount(NodeId parent) &&;
    // Pushes into `scope`'s node; answers the root content's node.
    NodeId mount_attached(NodeId parent) &&;
};

} // namespace kuv
