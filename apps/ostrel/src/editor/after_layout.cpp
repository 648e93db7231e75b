// Work for the main loop's next turn, once this turn has laid the tree out
// (and painted, when posted from a frame's tick): the keyboard moved to a
// node, a node scrolled into view.
// Without a main loop (the headless tree) there is no later turn, and the
// work runs at once.
#include "editor_parts.hpp"

#include <kuv/reactive/poster.hpp>

namespace ostrel::editor {

void after_layout(std::function<void()> work) {
    if (kuv::main_poster_installed()) kuv::post_to_main([work = std::move(work)] { work(); });
    else work();
}

} // namespace ostrel::editor
