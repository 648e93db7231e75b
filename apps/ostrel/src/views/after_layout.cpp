// After this turn's layout (and paint, when posted from a frame's tick).
#include "views/after_layout.hpp"

#include <kuv/core/tree_ops.hpp>
#include <kuv/reactive/poster.hpp>

namespace ostrel {

void after_layout(std::function<void()> work) {
    if (kuv::main_poster_installed()) kuv::post_to_main([work = std::move(work)] { work(); });
    else work();
}

void give_keyboard_after_layout(std::string element_id, std::function<void()> then) {
    after_layout([element_id = std::move(element_id), then = std::move(then)] {
        const auto element = kuv::tree::find_by_element_id(element_id);
        if (!element) return;
        kuv::tree::set_focused(*element);
        if (then) then();
    });
}

// After layout, so the list has let go of the row that left it first.
void return_keyboard_to_list() { give_keyboard_after_layout("item_list"); }

void let_go_of_moved_item(const Scene& scene, std::string_view id) {
    if (!scene.error.get_untracked().empty()) return;
    if (scene.selection.get_untracked() == id) scene.selection.set(std::nullopt);
    return_keyboard_to_list();
}

} // namespace ostrel
