/*
 * Replaces the installed tree. Navigation and gesture state are reset before the swap; appearance
 * and canvas support are asked for once the new tree is in place.
 */
#include <kuv/core/appearance.hpp>
#include <kuv/core/core_state.hpp>
#include <kuv/core/gesture.hpp>
#include <kuv/core/nav.hpp>
#include <kuv/core/canvas_support.hpp>
#include <kuv/core/tree_install.hpp>

namespace kuv {

void install_tree(std::unique_ptr<Tree> tree) {
    nav::reset();
    gesture::reset();
    detail::replace_tree(std::move(tree));
    refresh_appearance();
    canvas_support();
}

} // namespace kuv
