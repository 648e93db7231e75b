// After this turn's layout (and paint, when posted from a frame's tick).
#include "views/after_layout.hpp"

#include <kuv/core/tree_ops.hpp>
#include <kuv/reactive/poster.hpp>

namespace ostrel {

void after_layout(std::function<void()> work) {
    if (kuv::main_poster_installed()) kuv::post_to_main([work = std::move(work)] { work(); });
    else work();
}

void return_keyboard_to_list() {
    // After layout, so the list has let go of the row that left it first.
    after_layout([] {
        if (const auto list = kuv::tree::find_by_element_id("item_list")) kuv::tree::set_focused(*list);
    });
}

void let_go_of_moved_item(const Scene& scene, std::string_view id) {
    if (!scene.error.get_untracked().empty()) return;
    if (scene.selection.get_untracked() == id) scene.selection.set(std::nullopt);
    return_keyboard_to_list();
}

} // namespace ostrel
