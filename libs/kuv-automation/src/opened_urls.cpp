/*
 * Opens a URL through the window tree, unless the conformance capture is on and records it
 * instead.
 */
#include <kuv/automation/conformance.hpp>
#include <kuv/core/tree_access.hpp>
#include <kuv/core/window_tree.hpp>

namespace kuv::tree {

void open_url(std::string url) {
    if (conformance::capture_opened_url(url)) return;
    with_tree([&](WindowTree& tree) { tree.open_url(std::move(url)); });
}

} // namespace kuv::tree
