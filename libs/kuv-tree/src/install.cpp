/*
 * Puts a new tree in place: navigation and gestures are reset before the swap, while appearance
 * and canvas support follow it.
 */
#include <kuv/ambient/appearance.hpp>
#include <kuv/core/core_state.hpp>
#include <kuv/gesture/gesture.hpp>
#include <kuv/image/canvas_support.hpp>
#include <kuv/nav/nav.hpp>
#include <kuv/tree/install.hpp>

namespace kuv {

void install_tree(std::unique_ptr<Tree> tree) {
    nav::reset();
    gesture::reset();
    detail::replace_tree(std::move(tree));
    refresh_appearance();
    canvas_support();
}

} // namespace kuv
