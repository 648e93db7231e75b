#include <kuv/menu/tree_ops.hpp>
#include <kuv/core/tree_access.hpp>

namespace kuv::tree {

void set_menu_bar(AnyValue menu_bar) {
    with_tree([&](Tree& tree) { tree.set_menu_bar(std::move(menu_bar)); });
}

void set_app_menu(AnyValue menu) {
    with_tree([&](Tree& tree) { tree.set_app_menu(std::move(menu)); });
}

bool set_toolbar(NodeId window, AnyValue change) {
    return with_tree([&](Tree& tree) { return tree.set_toolbar(window, std::move(change)); });
}

bool pack_header_items(NodeId window, AnyValue steps) {
    return with_tree([&](Tree& tree) { return tree.pack_header_items(window, std::move(steps)); });
}

} // namespace kuv::tree
