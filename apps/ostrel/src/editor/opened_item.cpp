// The item whose editor the details pane shows. The frame that shows a new
// selection in the list comes first; an editor opened where the placeholder
// stood is built at the frame after it, so building it never holds up the
// highlight of a row already shown. An item just created has no row shown
// yet, so its editor opens at once and appears with its row. A switch
// between items, or closing, shows at once: the editor never shows an item
// other than the selected one. Without frames to wait for, the item follows
// the selection at once.
#include "editor_parts.hpp"

#include <kuv/core/tree_ops.hpp>
#include <kuv/frame/frame.hpp>
#include <kuv/reactive/effect.hpp>
#include <kuv/reactive/owner.hpp>
#include <kuv/reactive/tracking.hpp>

#include <memory>

namespace ostrel::editor {

namespace {

// The first frame shows the row; the editor is built at the one after.
constexpr int frames_before_opening = 2;

} // namespace

void follow_selection(const Scene& scene, const OpenedItem& opened, kuv::NodeId pane) {
    auto alive = std::make_shared<bool>(true);
    kuv::on_cleanup(kuv::current_owner(), [alive] { *alive = false; });
    kuv::create_effect([scene, opened, pane, alive] {
        std::optional<std::string> selected = scene.selection.get();
        kuv::untracked([&] {
            const bool waits = selected && !opened.get_untracked() && selected != scene.created.get_untracked();
            const auto window = kuv::tree::try_main_window();
            if (!waits || !window || !kuv::frame::scheduler_installed()) {
                opened.set(std::move(selected));
                return;
            }
            auto frames = std::make_shared<int>(0);
            kuv::frame::subscribe(
                pane, *window,
                std::make_shared<kuv::frame::FrameHandler>([scene, opened, alive, frames](const kuv::FrameTiming&) {
                    if (!*alive) return true;
                    if (++*frames < frames_before_opening) return false;
                    opened.set(scene.selection.get_untracked());
                    return true;
                }));
        });
    });
}

} // namespace ostrel::editor
