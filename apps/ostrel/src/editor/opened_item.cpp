// The item whose editor the details pane shows. The frame that shows a new
// selection in the list comes first: an editor opened where the placeholder
// stood is built once that frame is painted and shows in the next one, so
// building it never holds up the row (a capture's new row, or the highlight
// of a chosen one). A switch between items, or closing, shows at once: the
// editor never shows an item other than the selected one. Without frames to
// wait for, the item follows the selection at once.
#include "editor_parts.hpp"

#include <kuv/core/tree_ops.hpp>
#include <kuv/frame/frame.hpp>
#include <kuv/reactive/effect.hpp>
#include <kuv/reactive/owner.hpp>
#include <kuv/reactive/tracking.hpp>

#include <memory>

namespace ostrel::editor {

namespace {

// Posted from a frame's tick, the opening runs after that frame's paint;
// without a main loop to post to, it runs at the tick.
void open_after_paint(const Scene& scene, const OpenedItem& opened, const std::shared_ptr<bool>& alive) {
    after_layout([scene, opened, alive] {
        if (*alive) opened.set(scene.selection.get_untracked());
    });
}

} // namespace

void follow_selection(const Scene& scene, const OpenedItem& opened, kuv::NodeId pane) {
    auto alive = std::make_shared<bool>(true);
    kuv::on_cleanup(kuv::current_owner(), [alive] { *alive = false; });
    kuv::create_effect([scene, opened, pane, alive] {
        std::optional<std::string> selected = scene.selection.get();
        kuv::untracked([&] {
            const bool opening = selected && !opened.get_untracked();
            const auto window = kuv::tree::try_main_window();
            if (!opening || !window || !kuv::frame::scheduler_installed()) {
                opened.set(std::move(selected));
                return;
            }
            kuv::frame::subscribe(pane, *window,
                                  std::make_shared<kuv::frame::FrameHandler>(
                                      [scene, opened, alive](const kuv::FrameTiming&) {
                                          if (*alive) open_after_paint(scene, opened, alive);
                                          return true;
                                      }));
        });
    });
}

} // namespace ostrel::editor
