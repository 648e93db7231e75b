/*
 * Mounts sidebar cells and rows that have a context menu: the content is stretched to fill its
 * space and mounted, then the menu is attached to the resulting node.
 */
#include <kuv/pieces/nav_context_rows.hpp>

#include <kuv/core/pump.hpp>
#include <kuv/menu/tree_ops.hpp>
#include <kuv/pieces/behaviours.hpp>
#include <kuv/pieces/identifiers.hpp>
#include <kuv/pieces/modifiers.hpp>

#include <memory>
#include <utility>

namespace kuv {

namespace {

NodeId with_menu(NodeId node, RowMenuSource menu) {
    // The source is called whenever the builder runs, so the menu reflects the state at that time;
    // the point is not used.
    tree::context_menu_fn(node, std::make_shared<const MenuBuilder>([menu = std::move(menu)](ev::Point) { return menu(); }));
    return node;
}

} // namespace

NodeId ContextCellProps::mount(NodeId parent) && {
    return with_menu(mount_piece(modifiable(std::move(content)) | fill(FillAxis::Both), parent), std::move(menu));
}

NodeId ContextRowProps::mount(NodeId parent) && {
    auto row = modifiable(std::move(content)) | fill(FillAxis::Both) |
               keyed_id(std::move(element_id.name), element_id.key) | on_tap(std::move(choose));
    return with_menu(mount_piece(std::move(row), parent), std::move(menu));
}

} // namespace kuv
