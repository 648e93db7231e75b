#include "editor_parts.hpp"

#include <ostrel/navigation/destinations.hpp>
#include <ostrel/views/details_pane.hpp>

#include <kuv/pieces/container.hpp>
#include <kuv/pieces/dynamic.hpp>
#include <kuv/pieces/group.hpp>
#include <kuv/pieces/identifiers.hpp>
#include <kuv/pieces/image.hpp>
#include <kuv/pieces/label.hpp>
#include <kuv/pieces/modifiers.hpp>
#include <kuv/pieces/spacing.hpp>

#include <optional>

namespace ostrel {

namespace {

using editor::OpenedItem;

kuv::AnyPieceBox pane_content(const Scene& scene, const OpenedItem& opened) {
    return kuv::erase(kuv::column(kuv::group(kuv::dynamic([opened] { return opened.get().has_value(); },
                                                           [scene] { return item_editor(scene); },
                                                           [] { return details_placeholder(); })))
                      | kuv::fill(kuv::FillAxis::Both));
}

// The pane is a piece of its own, so the editor it opens can wait for frames
// of the pane's node.
struct DetailsPaneProps {
    Scene scene;

    kuv::NodeId mount(kuv::NodeId parent) && {
        const OpenedItem opened(scene.selection.get_untracked());
        const kuv::NodeId pane = std::move(*pane_content(scene, opened)).mount(parent);
        editor::follow_selection(scene, opened, pane);
        return pane;
    }
};

} // namespace

kuv::AnyPieceBox details_pane(const Scene& scene) {
    return kuv::erase(kuv::Piece<DetailsPaneProps>(DetailsPaneProps{scene}));
}

kuv::AnyPieceBox details_column(const Scene& scene) {
    return kuv::erase(kuv::column(kuv::group(kuv::label(details_title(scene)).weight(kuv::FontWeight::Heavy).scale(1.3)
                                                 | kuv::accessibility_heading() | kuv::id("details_title")
                                                 | kuv::padding(kuv::SpacingStep::S4),
                                             details_pane(scene)))
                      | kuv::fill(kuv::FillAxis::Both));
}

kuv::Text details_title(const Scene& scene) {
    return [scene]() -> std::string {
        const std::optional<std::string> selected = scene.selection.get();
        auto title = scene.documents.with([&](const SharedDocuments& documents) -> std::optional<std::string> {
            if (!selected) return std::nullopt;
            const auto found = documents.find(*selected);
            if (found == documents.end()) return std::nullopt;
            return display_title(*found->second);
        });
        return title ? *title : editor::message("details").get();
    };
}

kuv::AnyPieceBox details_placeholder() {
    return kuv::erase(kuv::column(kuv::group(kuv::spacer(),
                                             kuv::Image(kuv::ImageSource("planner_mark")) | kuv::frame(84, 84),
                                             kuv::label(editor::message("choose_item")) | kuv::accessibility_heading(),
                                             kuv::label(editor::message("empty_detail")), kuv::spacer()),
                                  12, kuv::CrossAlignment::Centre)
                      | kuv::padding(kuv::SpacingStep::S4) | kuv::fill(kuv::FillAxis::Both));
}

} // namespace ostrel
